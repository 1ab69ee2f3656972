/*
 * Builds a 26-pixel styled title bar for a frameless window. The caption sits on the left,
 * followed by a row for extra buttons, then an optional minimise button and a close button, each
 * wired to the owning window. A left-button press starts a move, which is handed to the window
 * system when it accepts one and otherwise tracked by hand through mouseMoveEvent.
 */
#include "app/ui/title_bar.h"

#include "app/ui/lang_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

TTitleBar::TTitleBar(QWidget* window, const QString& caption, bool withMinimize)
    : QWidget(window), m_window(window) {
    setObjectName("TitleBar");
    // Without this attribute, a plain QWidget subclass does not paint the background the sheet
    // gives QWidget#TitleBar.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(26);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 2, 0);
    layout->setSpacing(2);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName("TitleText");
    layout->addWidget(m_caption);
    layout->addStretch();
    // Extra buttons go into this nested layout, which is placed before minimise and close, so
    // buttons added later still land to their left.
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(2);
    layout->addLayout(m_buttons);
    auto make = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // With no focus policy, clicking a title button leaves keyboard focus with the window's
        // content.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    if (withMinimize) {
        QPushButton* min = make("btnMinimize", QString::fromUtf8("\u2013"), QString());
        Lang(min, "TitleBar", "btnMinimize", "Minimize", TLangRole::ToolTip);
        connect(min, &QPushButton::clicked, window, &QWidget::showMinimized);
        layout->addWidget(min);
    }
    m_close = make("btnClose", QString::fromUtf8("\u2715"), QString());
    Lang(m_close, "TitleBar", "btnClose", "Close", TLangRole::ToolTip);
    connect(m_close, &QPushButton::clicked, window, &QWidget::close);
    layout->addWidget(m_close);
}

void TTitleBar::setCaption(const QString& caption) {
    m_caption->setText(caption);
}

QPushButton* TTitleBar::AddButton(const QString& objectName, const QString& text,
                                  const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    m_buttons->addWidget(b);
    return b;
}

void TTitleBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // Let the window manager move the window where it can (Wayland, X11).
    if (QWindow* w = m_window->windowHandle(); w && w->startSystemMove())
        return;
    // Reached only when startSystemMove is unavailable or refused; the offset between the cursor
    // and the frame corner is kept for moving by hand.
    m_dragging = true;
    // For example, a press at global (500, 300) on a window framed at (400, 280) keeps the offset
    // (100, 20).
    m_dragOffset = e->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
}

void TTitleBar::mouseMoveEvent(QMouseEvent* e) {
    // The button check means moving by hand stops once the left button is no longer held.
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        m_window->move(e->globalPosition().toPoint() - m_dragOffset);
}
