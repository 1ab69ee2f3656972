// A caption drawn rotated by 270 degrees (reading upward).
#pragma once

#include <QWidget>

namespace ks {

class TVerticalLabel : public QWidget {
    Q_OBJECT
public:
    explicit TVerticalLabel(QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_text;
};

} // namespace ks
