// SIGTERM and SIGINT become a Qt signal on the GUI thread (through a
// self-pipe), so that they take the same orderly close as the Quit button.
#pragma once

#include <QObject>

class QSocketNotifier;

class TUnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TUnixSignalWatcher(QObject* parent = nullptr);
    ~TUnixSignalWatcher() override;
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void Drain();
    QSocketNotifier* m_notifier = nullptr;
};
