/*
 * Runs the preset dialog of the equalizer window, a tool window that is a child of the TEq it
 * serves, over a TEqPresetFile opened on its default file name. Loading copies a stored preset's
 * band and reverb values into the TEq's sliders and repaints the curve. Saving reads the same
 * sliders back into a TEqPreset under the typed name. Deleting removes the selected row. The row
 * number of the list is passed as the index to load and remove, so the list is refilled from the
 * file on each show and after each save or delete. Failures are reported through the replaceable
 * showMessage callback.
 */
#include "sound/ui/preset_dialog.h"

#include "app/language.h"
#include "app/messages.h"
#include "app/ui/notice_box.h"
#include "app/ui/title_bar.h"
#include "sound/ui/eq_slider.h"
#include "sound/ui/eq_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ks {

namespace {
// Texts of this dialog are looked up under the "Preset" section, with def passed as the default
// text.
QString Tr(const char* key, const char* def) {
    return LangText(QStringLiteral("Preset"), QString::fromLatin1(key), QString::fromUtf8(def));
}
} // namespace

TFormPreset::TFormPreset(TEq& eq)
    : QWidget(&eq, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_eq(eq),
      m_file(TEqPresetFile::DefaultFileName()) {
    setObjectName("TFormPreset");
    setAttribute(Qt::WA_StyledBackground);
    resize(260, 300);
    m_title = new TTitleBar(this, QString(), false);
    // The title bar's own close handling is dropped and replaced by hide, so the close button only
    // hides the dialog, which lives as long as its TEq parent.
    disconnect(m_title->closeButton(), nullptr, this, nullptr);
    connect(m_title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);
    m_name = new QLineEdit(QStringLiteral("no name"), this);
    m_name->setObjectName("PresetName");
    m_list = new QListWidget(this);
    m_list->setObjectName("PresetList");
    m_load = new QPushButton(this);
    m_save = new QPushButton(this);
    m_delete = new QPushButton(this);
    connect(m_load, &QPushButton::clicked, this, &TFormPreset::LoadSelected);
    // A click on a list item loads it at once, the same as pressing Load.
    connect(m_list, &QListWidget::itemClicked, this, &TFormPreset::LoadSelected);
    connect(m_save, &QPushButton::clicked, this, &TFormPreset::SaveCurrent);
    connect(m_delete, &QPushButton::clicked, this, &TFormPreset::DeleteSelected);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_load);
    buttons->addWidget(m_save);
    buttons->addWidget(m_delete);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(m_name);
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addLayout(body);

    // A failed save or delete is told beside the dialog, without a box that
    // waits: the close and a hand-off may come while it is up.
    showMessage = [this](const QString& text) { ShowNoticeBox(this, windowTitle(), text); };
    // Centred on the primary screen using the 260x300 size set above; with no screen the position
    // is left as it is.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    // Texts are set once now and again on every language change.
    retranslate();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TFormPreset::retranslate);
}

void TFormPreset::retranslate() {
    setWindowTitle(Tr("Caption", "Presets"));
    m_title->setCaption(windowTitle());
    m_title->closeButton()->setToolTip(Tr("HideHint", "Hide"));
    m_load->setText(Tr("Load", "Load"));
    m_save->setText(Tr("Save", "Save"));
    m_delete->setText(Tr("Delete", "Delete"));
}

void TFormPreset::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Refilled on each show, so changes made to the file while the dialog was hidden appear.
    FillList();
}

void TFormPreset::FillList() {
    m_list->clear();
    m_list->addItems(m_file.names());
}

void TFormPreset::LoadSelected() {
    const int row = m_list->currentRow();
    // A current row alone is not enough: Qt can keep a current item after its selection is
    // cleared, so load and delete also require it to be selected.
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected())
        return;
    // The name field takes the item's text even when the load below fails.
    m_name->setText(m_list->currentItem()->text());
    const auto preset = m_file.load(row);
    if (!preset)
        return;
    // Each position change runs the slider's own handler, so the sound follows at once.
    for (int i = 0; i < kBandCount; ++i)
        m_eq.bandSlider(i)->setValue(preset->bars[i]);
    m_eq.reverbSlider()->setValue(preset->reverb);
    // The curve is repainted once, after all bands are set.
    m_eq.repaintCurve();
}

bool TFormPreset::SaveCurrent() {
    TEqPreset p;
    p.name = m_name->text();
    // A non-empty result is the refusal text; the file is not touched in that case.
    const QString refused = TEqPresetFile::validateName(p.name);
    if (!refused.isEmpty()) {
        if (showMessage)
            showMessage(refused);
        return false;
    }
    for (int i = 0; i < kBandCount; ++i)
        p.bars[i] = m_eq.bandSlider(i)->value();
    p.reverb = m_eq.reverbSlider()->value();
    // A negative result from save is a failure; the list is refilled either way so its rows match
    // the file.
    const bool saved = m_file.save(p) >= 0;
    FillList();
    if (!saved && showMessage)
        showMessage(MsgF("SSettingsNotSaved", m_file.fileName()));
    return saved;
}

void TFormPreset::DeleteSelected() {
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected())
        return;
    // The list is refilled even when the remove fails, keeping rows equal to file indexes.
    const bool removed = m_file.remove(row);
    FillList();
    if (!removed && showMessage)
        showMessage(MsgF("SSettingsNotSaved", m_file.fileName()));
}

} // namespace ks
