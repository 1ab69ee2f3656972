// The "Configuration" dialog of the running DSP plug-in, built from its
// module's control ports; every change is applied at once.
#pragma once

#include <QDialog>

namespace ks {

class TDspHost;

class TDspConfigDialog : public QDialog {
    Q_OBJECT
public:
    TDspConfigDialog(TDspHost& host, QWidget* parent);

private:
    TDspHost& m_host;
};

} // namespace ks
