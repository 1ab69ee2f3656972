/*
 * Runs one conversion batch on the worker's thread. Each source is opened as a decoding channel,
 * either as a track of a disc image or as a file through the channel opener. An encoder command is
 * then built from the source's tags and the channel's rate and channel count, and chunks are
 * pulled through the channel until it stops. m_canceledUpTo is checked before each source and each
 * chunk. Progress goes out as a file percent and a batch percent, and one finished signal carries
 * the failed sources and the cancel flag.
 */
#include "library/converter/convert_worker.h"

#include "engine/audio_port.h"
#include "engine/channel_opener.h"
#include "library/converter/disc_image_tracks.h"
#include "library/converter/encoder_command.h"
#include "library/converter/output_names.h"
#include "library/converter/source_tags.h"
#include "library/converter/wav_info_tags.h"

#include <QFile>

#include <cmath>
#include <vector>

namespace {
// Size of the read buffer and of each read request; because cancel is checked once per read,
// smaller chunks let a cancel take effect sooner.
constexpr uint32_t kChunk = 20000;

// Frees the handle both ways, so callers need not track how the channel was opened.
void FreeChannel(ka::Handle h) {
    ka::StreamFree(h);
    ka::MusicFree(h);
}
} // namespace

void TConvertWorker::run(const TConvertJob& job) {
    TKaAudioPort port;
    TChannelOpener opener(port);
    opener.OutputFrequency = job.outputFrequency;
    opener.ModuleSurround = job.moduleFlags; // the three flag words are or-ed together
    const QString ext = FormatExtension(job.settings.Format);
    const int count = int(job.sources.size());
    QStringList failed;
    std::vector<char> buffer(kChunk);
    bool canceled = false;

    for (int i = 0; i < count && !canceled; ++i) {
        // Any cancel at or above this serial counts: job 3 is stopped by cancel(3) or cancel(5)
        // but not by cancel(2).
        if (m_canceledUpTo.load() >= job.serial) {
            canceled = true;
            break;
        }
        const QString& source = job.sources[i];
        const QString output = OutputPath(source, job.destFolder, ext);
        Q_EMIT fileStarted(job.serial, i, source, output);
        // Batch percent before the file starts, e.g. i=1 of count=4 gives 25.
        Q_EMIT progress(job.serial, 0, int(std::lround(100.0 * i / count)));

        QString image;
        int track = 0;
        // When the source names a track inside a disc image, image and track are filled in and
        // that track is opened directly; otherwise the opener is used.
        const bool imageTrack = DiscImageTrack(source, &image, &track);
        const ka::Handle channel =
            imageTrack ? ka::CDStreamCreateImage(image.toStdString(), track, ka::STREAM_DECODE)
                       : opener.OpenAudioFile(source, TChannelOpener::DecodeForConverter);
        // No channel means nothing to stop or free; the source is only recorded as failed.
        if (!channel) {
            failed << source;
            continue;
        }
        const TSourceTags tags =
            imageTrack ? DiscImageTags(image, track) : ReadSourceTags(source, channel);
        ka::ChannelInfo info;
        ka::ChannelGetInfo(channel, &info);
        const TEncoderCommand command =
            BuildEncoderCommand(job.settings.Format, job.settings.Quality, job.settings.InputBits,
                                tags, output, {int(info.freq), int(info.chans)});
        Q_EMIT logLine(CommandText(command.argv));
        // A failed encoder start still owns the channel, so it is freed before skipping.
        if (!ka::EncodeStart(channel, command.argv, command.flags)) {
            FreeChannel(channel);
            failed << source;
            continue;
        }
        // A length of 0 keeps the file fraction at 0 instead of dividing by zero.
        const double length = double(ka::ChannelGetLength(channel));
        int lastFile = -1;
        while (ka::ChannelIsActive(channel) != ka::ACTIVE_STOPPED) {
            if (m_canceledUpTo.load() >= job.serial) {
                canceled = true;
                break;
            }
            if (ka::ChannelGetData(channel, buffer.data(), kChunk) <= 0)
                break;
            if (ka::EncodeIsActive(channel) == 0) { // nothing more would reach the file
                failed << source;
                break;
            }
            const double fraction =
                length > 0 ? std::min(1.0, double(ka::ChannelGetPosition(channel)) / length) : 0;
            const int file = int(std::lround(fraction * 100));
            // Emits only when the rounded file percent changes, so one file sends at most about
            // 101 progress signals.
            if (file != lastFile) {
                lastFile = file;
                Q_EMIT progress(job.serial, file,
                                int(std::lround((double(i) / count + fraction / count) * 100)));
            }
        }
        // Reached on every loop exit, including cancel and encoder loss.
        ka::EncodeStop(channel);
        FreeChannel(channel);
        // A cancelled file is deleted. A WAV output gets INFO tags appended, and only other
        // formats send a closing 100% progress.
        if (canceled)
            QFile::remove(output); // a half-written file is no use to anyone
        else if (job.settings.Format == FormatWav)
            AppendWavInfoTags(output, tags);
        else
            Q_EMIT progress(job.serial, 100, int(std::lround(100.0 * (i + 1) / count)));
    }
    // Sent once per run, even when the batch was cancelled before its first source.
    Q_EMIT finished(job.serial, failed, canceled);
}
