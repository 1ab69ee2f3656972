// TOnlineServicesBtn: one favourite web address in the library's "Online
// services" band. A click anywhere opens it in the Browser tab; "Delete"
// removes it, after its own click has returned.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

class TOnlineServicesBtn : public QFrame {
    Q_OBJECT
public:
    static constexpr int Height = 36;

    TOnlineServicesBtn(const QString& address, QWidget* parent);
    const QString& Address() const { return m_address; }
    QLabel* serviceName() const { return m_name; }
    QPushButton* deleteButton() const { return m_delete; }
    void Retranslate();

Q_SIGNALS:
    void clicked(const QString& address);
    void deleteRequested(TOnlineServicesBtn* button); // queued: the click has returned

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_address;
    QLabel* m_name;
    QPushButton* m_delete;
};
