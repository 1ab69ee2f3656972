// TDeviceDrive: one removable drive in the "Devices" band — its label
// "(root) free free on total" and a gauge of the used percentage.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class TDeviceDrive : public QFrame {
    Q_OBJECT
public:
    explicit TDeviceDrive(QWidget* parent = nullptr);

    void SetDriveRoot(const QString& root); // reads the sizes, fills label and gauge
    const QString& DriveRoot() const { return m_root; }
    QLabel* DeviceName() const { return m_name; }
    QProgressBar* PercentUsed() const { return m_gauge; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();

    QString m_root;
    QLabel* m_name;
    QProgressBar* m_gauge;
};
