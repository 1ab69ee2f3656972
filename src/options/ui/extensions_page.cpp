/*
 * Builds the page of file-extension check boxes, the select, deselect and apply buttons, and a
 * one-position icon slider. The boxes are made lazily by MakeBoxes, which the show event and each
 * accessor call, so constructing the page costs only the buttons and an empty grid. Boxes are
 * keyed by extension in m_boxes and placed ten to a column. The page does not connect apply; the
 * owner does, and then reads CheckedState and the icon value.
 */
#include "options/ui/extensions_page.h"

#include "options/file_associations.h"
#include "options/ui/audio_pages.h"
#include "options/ui/options_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

TExtensionsPage::TExtensionsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExtensionsPage"));
    // The grid has no parent until box->addLayout attaches it below; MakeBoxes fills it later.
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(0);
    selectAll = new QPushButton(this);
    selectAll->setObjectName(QStringLiteral("btnSelectAll"));
    deselect = new QPushButton(this);
    deselect->setObjectName(QStringLiteral("btnDeselect"));
    apply = new QPushButton(this);
    apply->setObjectName(QStringLiteral("btnApplyAssociations"));
    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(deselect, &QPushButton::clicked, this, [this] { SelectAll(false); });

    // The program has one icon of its own here; the chooser keeps its place.
    m_iconGroup = new QGroupBox(this);
    icon = new QSlider(Qt::Horizontal, m_iconGroup);
    icon->setObjectName(QStringLiteral("tbIcon"));
    // Range 0 to 0: the slider has a single position, and any value set is clamped to 0.
    icon->setRange(0, 0);
    UseArrowKeySteps(icon);
    iconPicture = new QLabel(m_iconGroup);
    auto* iconBox = new QHBoxLayout(m_iconGroup);
    iconBox->addWidget(iconPicture);
    iconBox->addWidget(icon, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(deselect);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addLayout(m_grid);
    box->addLayout(buttons);
    box->addWidget(m_iconGroup);
    box->addStretch(1);
    Retranslate();
}

void TExtensionsPage::Retranslate() {
    selectAll->setText(OptText("btnSelectAll", "Select all"));
    deselect->setText(OptText("btnDeselect", "Deselect"));
    apply->setText(OptText("btnApply", "Apply"));
    m_iconGroup->setTitle(OptText("gbIcon", "Icon"));
    icon->setToolTip(OptText("hintIcon", "The program has a single icon on this desktop"));
}

// Returns at once once boxes exist; an empty extension list leaves the map empty, so the scan runs
// again on each call.
void TExtensionsPage::MakeBoxes() {
    if (!m_boxes.isEmpty())
        return;
    const QStringList& exts = AssociableExtensions();
    for (int i = 0; i < exts.size(); ++i) {
        auto* box = new QCheckBox(AssociationCaption(exts[i]), this);
        box->setObjectName(AssociationBoxName(exts[i]));
        // Row i % 10, column i / 10: the 23rd extension (i = 22) goes to row 2 of column 2.
        m_grid->addWidget(box, i % 10, i / 10);
        m_boxes.insert(exts[i], box);
        // Children added to an already visible widget stay hidden until shown explicitly.
        if (isVisible())
            box->show(); // at once, not after the page's first picture
    }
    // The application's window icon at 32×32, or the style's play icon when no window icon is set.
    iconPicture->setPixmap(QApplication::windowIcon().isNull()
                               ? style()->standardIcon(QStyle::SP_MediaPlay).pixmap(32, 32)
                               : QApplication::windowIcon().pixmap(32, 32));
}

const QMap<QString, QCheckBox*>& TExtensionsPage::boxes() {
    MakeBoxes();
    return m_boxes;
}

void TExtensionsPage::showEvent(QShowEvent* e) {
    MakeBoxes();
    QWidget::showEvent(e);
}

// Snapshot of each box's checked state by extension, in the map's key order.
QMap<QString, bool> TExtensionsPage::CheckedState() {
    MakeBoxes();
    QMap<QString, bool> state;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        state.insert(it.key(), it.value()->isChecked());
    return state;
}

// setChecked emits toggled only for boxes whose state actually changes.
void TExtensionsPage::SelectAll(bool on) {
    MakeBoxes();
    for (QCheckBox* b : m_boxes)
        b->setChecked(on);
}
