// The "ReplayGain" group of the options window's Audio page: the mode
// (off / track / album / by shuffle) and the pre-amp for files without a
// gain. Every change goes to the sound chain and config.ini at once.
#pragma once

#include <QGroupBox>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace ks {

class TSoundChain;

class TReplayGainBox : public QGroupBox {
    Q_OBJECT
public:
    TReplayGainBox(TSoundChain& chain, QString configFile, QWidget* parent = nullptr);
    void Retranslate();

    QComboBox* mode;
    QDoubleSpinBox* preamp;

private:
    void Store();

    TSoundChain& m_chain;
    QString m_configFile;
    QLabel* m_modeLabel;
    QLabel* m_preampLabel;
};

} // namespace ks
