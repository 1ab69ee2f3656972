// The preset dialog: lists "eqpreset.ini", loads a preset into the
// equalizer window's sliders, saves the sliders under a name, deletes.
#pragma once

#include "sound/eq_presets.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class TTitleBar;

namespace ks {

class TEq;

class TFormPreset : public QWidget {
    Q_OBJECT
public:
    explicit TFormPreset(TEq& eq);

    QLineEdit* presetName() const { return m_name; }
    QListWidget* presetList() const { return m_list; }

    void FillList();
    void LoadSelected();
    // Returns false (with a message shown) when the name is refused.
    bool SaveCurrent();
    void DeleteSelected();

    // The message box is replaceable so tests can see what would be shown.
    std::function<void(const QString&)> showMessage;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void retranslate();

    TEq& m_eq;
    TEqPresetFile m_file;
    TTitleBar* m_title;
    QLineEdit* m_name;
    QListWidget* m_list;
    QPushButton* m_load;
    QPushButton* m_save;
    QPushButton* m_delete;
};

} // namespace ks
