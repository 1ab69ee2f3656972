#include "library/burn/cd_burner.h"
#include "app/language.h"

#include "app/common_proc.h"
#include "app/messages.h"

#include <QFileInfo>
#include <QSet>

#include <libburn.h>
// libburn declares its C API inside namespace burn for C++; libisofs names
// the same burn_source struct at global scope. One layout, two names: the
// image source is handed to libburn through a cast.
#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs.h>

using namespace burn;
using IsoBurnSource = ::burn_source;

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_initLock;
// libburn runs one drive operation at a time: the recorder scan and a burn take turns.
std::mutex g_driveLock;
bool g_burnUp = false;

bool InitLibraries() {
    std::lock_guard<std::mutex> lock(g_initLock);
    static const bool isoUp = iso_init() >= 0;
    if (!g_burnUp) {
        g_burnUp = burn_initialize() == 1;
        const bool ok = g_burnUp && isoUp;
        if (ok) {
            burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("SORRY"),
                                     const_cast<char*>("Kestrune burn: "));
            iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("SORRY"),
                                    const_cast<char*>("Kestrune image: "));
        }
    }
    return g_burnUp && isoUp;
}

// A stopped write leaves libburn's writer registered on the drive until it
// gives up on its input; shutting libburn down waits for it and frees the
// drive for the next burn, which starts libburn again.
void ResetAfterStop() {
    std::lock_guard<std::mutex> lock(g_initLock);
    burn_abort(10, burn_abort_pacifier, const_cast<char*>("Kestrune burn: "));
    g_burnUp = false;
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// "song.mp3", "song (2).mp3", ...: the disc has one folder, names must differ.
QString UniqueName(const QString& name, QSet<QString>& used) {
    QString candidate = name;
    const int dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; used.contains(candidate.toLower()); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
    used.insert(candidate.toLower());
    return candidate;
}

// A burn source that hands on another's data no faster than a given speed:
// libburn's stdio: drives write as fast as the disk goes, a writer at its set speed.
struct Throttle {
    burn::burn_source* inner;
    int kbPerSecond;
    timeval prev{};
    int correction = 0;
};

int ThrottledRead(burn::burn_source* src, unsigned char* buffer, int size) {
    auto* t = static_cast<Throttle*>(src->data);
    auto read = t->inner->version > 0 && t->inner->read_xt ? t->inner->read_xt : t->inner->read;
    const int got = read(t->inner, buffer, size);
    if (got > 0)
        burn_nominal_slowdown(t->kbPerSecond, 1000000, &t->prev, &t->correction, got, 0);
    return got;
}

burn::burn_source* ThrottledSource(burn::burn_source* inner, int kbPerSecond) {
    auto* src = static_cast<burn::burn_source*>(calloc(1, sizeof(burn::burn_source)));
    if (!src)
        return nullptr;
    auto* t = new Throttle{inner, kbPerSecond};
    burn_nominal_slowdown(kbPerSecond, 1000000, &t->prev, &t->correction, 0, 1);
    src->refcount = 1;
    src->version = 1;
    src->read = ThrottledRead;
    src->read_xt = ThrottledRead;
    src->get_size = [](burn::burn_source* s) {
        auto* in = static_cast<Throttle*>(s->data)->inner;
        return in->get_size(in);
    };
    src->set_size = [](burn::burn_source* s, off_t size) {
        auto* in = static_cast<Throttle*>(s->data)->inner;
        return in->set_size(in, size);
    };
    src->free_data = [](burn::burn_source* s) {
        auto* th = static_cast<Throttle*>(s->data);
        burn_source_free(th->inner);
        delete th;
    };
    src->cancel = [](burn::burn_source* s) {
        auto* in = static_cast<Throttle*>(s->data)->inner;
        return in->version > 0 && in->cancel ? in->cancel(in) : 0;
    };
    src->data = t;
    return src;
}

// Everything the burn holds, freed in one place whatever the way out.
struct BurnJob {
    burn_drive_info* info = nullptr;
    burn_drive* drive = nullptr;
    IsoImage* image = nullptr;
    IsoWriteOpts* isoOpts = nullptr;
    burn::burn_source* source = nullptr;
    burn_disc* disc = nullptr;
    burn_session* session = nullptr;
    burn_track* track = nullptr;
    burn_write_opts* writeOpts = nullptr;
    bool writing = false;
    bool eject = false;

    ~BurnJob() {
        FreeBurnObjects();
        if (drive)
            burn_drive_release(drive, eject ? 1 : 0);
        if (info)
            burn_drive_info_free(info);
    }
    void FreeBurnObjects() {
        if (source && !writing && source->version > 0 && source->cancel)
            source->cancel(source); // stops libisofs' image writer thread
        if (writeOpts)
            burn_write_opts_free(writeOpts);
        if (track)
            burn_track_free(track);
        if (session)
            burn_session_free(session);
        if (disc)
            burn_disc_free(disc);
        if (source)
            burn_source_free(source);
        if (isoOpts)
            iso_write_opts_free(isoOpts);
        if (image)
            iso_image_unref(image);
        writeOpts = nullptr;
        track = nullptr;
        session = nullptr;
        disc = nullptr;
        source = nullptr;
        isoOpts = nullptr;
        image = nullptr;
    }
};

} // namespace

TCdBurner::TCdBurner(QObject* parent) : QObject(parent) {}

TCdBurner::~TCdBurner() {
    Cancel();
    Wait();
}

QStringList TCdBurner::ScanRecorders() {
    std::lock_guard<std::mutex> lock(g_driveLock);
    QStringList out;
    if (!InitLibraries())
        return out;
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The scan runs on libburn's own worker: it is done when the call answers non-zero.
    // Left running, it holds libburn's one drive operation and the next write is refused.
    int scanned;
    while ((scanned = burn_drive_scan(&infos, &count)) == 0)
        Pause(20);
    if (scanned < 0) {
        ResetAfterStop();
        return out;
    }
    for (unsigned int i = 0; i < count; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], adr) > 0 && (infos[i].write_cdr || infos[i].write_cdrw))
            out << QString::fromLocal8Bit(adr);
    }
    // The scan leaves every drive locked for us; a burn grabs its own.
    for (unsigned int i = 0; i < count; ++i)
        burn_drive_info_forget(&infos[i], 0);
    if (infos)
        burn_drive_info_free(infos);
    return out;
}

bool TCdBurner::Start(const QStringList& files, QString* error) {
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_burning.load())
        return refuse(SectionText("MediaLib", "A disc is being burnt already."));
    if (files.isEmpty())
        return refuse(Msg("SAddItemsToBurn"));
    if (m_recorder.isEmpty())
        return refuse(Msg("SSelectDestinationRecorder"));
    for (const QString& f : files)
        if (!QFileInfo(f).isFile())
            return refuse(
                SectionText("MediaLib", "The file %1 cannot be found; nothing was written.")
                    .arg(f));
    Wait();
    m_cancel = false;
    m_burning = true;
    m_thread = std::thread([this, files] { Run(files); });
    return true;
}

void TCdBurner::Cancel() {
    m_cancel = true;
}

void TCdBurner::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void TCdBurner::Post(bool ok, const QString& message) {
    m_burning = false;
    Q_EMIT finished(ok, message);
}

void TCdBurner::Run(QStringList files) {
    std::unique_lock<std::mutex> lock(g_driveLock);
    if (!InitLibraries())
        return Post(false, SectionText("MediaLib", "The CD burning library cannot be started."));
    BurnJob job;
    QByteArray adr = m_recorder.toLocal8Bit();
    if (burn_drive_scan_and_grab(&job.info, adr.data(), 1) <= 0 || !job.info)
        return Post(false,
                    SectionText("MediaLib", "The CD recorder %1 cannot be used.").arg(m_recorder));
    job.drive = job.info[0].drive;
    const bool pseudo = burn_drive_get_drive_role(job.drive) != 1;
    job.eject = !pseudo;
    burn_disc_status status;
    while ((status = burn_disc_get_status(job.drive)) == BURN_DISC_UNREADY && !m_cancel)
        Pause(100);
    if (status == BURN_DISC_EMPTY)
        return Post(false, SectionText("MediaLib", "There is no disc in the CD recorder."));
    if (status != BURN_DISC_BLANK)
        return Post(false, Msg("SCDIsNotWritable"));

    // The image: every file at the top of the disc, under its own name.
    if (iso_image_new("KESTRUNE", &job.image) < 0)
        return Post(false, SectionText("MediaLib", "The disc image cannot be prepared."));
    IsoDir* root = iso_image_get_root(job.image);
    QSet<QString> used;
    std::vector<int64_t> ends; // where each file's data ends, in bytes
    int64_t sum = 0;
    for (const QString& f : files) {
        const QFileInfo info(f);
        if (!info.isFile())
            return Post(false,
                        SectionText("MediaLib", "The file %1 cannot be found; nothing was written.")
                            .arg(f));
        const QByteArray name = UniqueName(info.fileName(), used).toUtf8();
        if (iso_tree_add_new_node(job.image, root, name.constData(),
                                  QFile::encodeName(f).constData(), nullptr) < 0)
            return Post(
                false,
                SectionText("MediaLib", "The file %1 cannot be read; nothing was written.").arg(f));
        sum += info.size();
        ends.push_back(sum);
    }
    if (iso_write_opts_new(&job.isoOpts, 0) < 0)
        return Post(false, SectionText("MediaLib", "The disc image cannot be prepared."));
    iso_write_opts_set_rockridge(job.isoOpts, 1);
    iso_write_opts_set_joliet(job.isoOpts, 1);
    iso_write_opts_set_joliet_longer_paths(job.isoOpts, 1);
    iso_write_opts_set_max_37_char_filenames(job.isoOpts, 1);
    IsoBurnSource* isoSource = nullptr;
    if (iso_image_create_burn_source(job.image, job.isoOpts, &isoSource) < 0)
        return Post(false, SectionText("MediaLib", "The disc image cannot be prepared."));
    job.source = reinterpret_cast<burn::burn_source*>(isoSource);
    if (!job.source)
        return Post(false, SectionText("MediaLib", "The disc image cannot be prepared."));

    const int64_t needed = job.source->get_size(job.source);
    int64_t free = burn_disc_available_space(job.drive, nullptr);
    if (pseudo)
        free = std::min(free, m_imageCapacity);
    if (needed > free)
        return Post(false,
                    SectionText("MediaLib",
                                "The disc is too small for these files: they need %1, the disc "
                                "holds %2. Nothing was written.")
                        .arg(FormatFileSize(needed), FormatFileSize(free)));

    if (m_speed > 0) {
        if (burn::burn_source* slow = ThrottledSource(job.source, m_speed))
            job.source = slow;
    }
    job.disc = burn_disc_create();
    job.session = burn_session_create();
    job.track = burn_track_create();
    burn_track_define_data(job.track, 0, 0, 0, BURN_MODE1);
    if (burn_track_set_source(job.track, job.source) != BURN_SOURCE_OK)
        return Post(false, SectionText("MediaLib", "The disc image cannot be prepared."));
    burn_session_add_track(job.session, job.track, BURN_POS_END);
    burn_disc_add_session(job.disc, job.session, BURN_POS_END);
    job.writeOpts = burn_write_opts_new(job.drive);
    burn_write_opts_set_perform_opc(job.writeOpts, 0);
    burn_write_opts_set_multi(job.writeOpts, 0);
    burn_write_opts_set_underrun_proof(job.writeOpts, 1);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(job.writeOpts, job.disc, reasons, 0) == BURN_WRITE_NONE)
        return Post(false, SectionText("MediaLib", "The disc cannot be written (%1).")
                               .arg(QString::fromLocal8Bit(reasons)));
    if (m_cancel)
        return Post(false, QString());
    burn_drive_set_speed(job.drive, 0, 0);
    // A drive just released by a stopped burn may still be settling.
    for (int i = 0; i < 200 && burn_drive_get_status(job.drive, nullptr) != BURN_DRIVE_IDLE; ++i)
        Pause(50);
    burn_progress p{};
    int lastPercent = -1;
    size_t fileIndex = 0;
    bool cancelled = false;
    bool sawWriting = false;
    {
        if (m_cancel)
            return Post(false, QString());
        job.writing = true;
        burn_disc_write(job.writeOpts, job.disc);
        burn_drive_status st;
        // A write that starts at all shows up as busy at once; a refused one stays idle.
        sawWriting = burn_drive_get_status(job.drive, nullptr) != BURN_DRIVE_IDLE;
        while ((st = burn_drive_get_status(job.drive, &p)) == BURN_DRIVE_SPAWNING)
            Pause(20);
        while ((st = burn_drive_get_status(job.drive, &p)) != BURN_DRIVE_IDLE) {
            if (m_cancel && !cancelled) {
                burn_drive_cancel(job.drive);
                // libburn's writer may be waiting on the image: end that too.
                if (job.source->version > 0 && job.source->cancel)
                    job.source->cancel(job.source);
                cancelled = true;
            }
            if (p.sectors > 0) {
                const int percent = int(int64_t(p.sector) * 100 / p.sectors);
                // The file being written, from the share of the image done so far.
                const int64_t done = sum * p.sector / p.sectors;
                while (fileIndex + 1 < ends.size() && done >= ends[fileIndex])
                    ++fileIndex;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    Q_EMIT progress(files[int(fileIndex)], percent);
                }
            }
            Pause(50);
        }
    }
    const bool wrote = burn_drive_wrote_well(job.drive) == 1;
    if (cancelled) {         // a stop that came after the last block leaves a whole disc
        job.drive = nullptr; // released by the shutdown below
        burn_drive_info* info = job.info;
        job.info = nullptr;
        job.FreeBurnObjects();
        ResetAfterStop();
        // The shutdown frees the drives but not the array that named them;
        // burn_drive_info_free would free every drive first, the grabbed one too.
        std::free(info);
        return Post(false, QString());
    }
    if (!wrote || !sawWriting)
        return Post(false,
                    SectionText("MediaLib", "Writing the disc failed; the disc may be unusable."));
    Q_EMIT progress(files.last(), 100);
    Post(true, QString());
}
