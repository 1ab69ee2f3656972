// Window placement helpers (widgets; part of the GUI library).
#pragma once

class QWidget;
class QMenu;

void EnsureFormOnScreen(QWidget* window);
void PlaceAtBottomRight(QWidget* control, int margin);
void PlaceLeftOf(QWidget* label, QWidget* control, int margin);
int PopupMenuHeight(QMenu* menu);
