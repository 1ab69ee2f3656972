// The program's command line: names to add to the playlist and the "hm"
// switch (after "-" or "/", any letter case) that shows the Debug button.
#pragma once

#include <QStringList>

bool IsDebugSwitch(const QString& arg);
bool HasDebugSwitch(const QStringList& args);
// The arguments without the program name and without switches.
QStringList CommandLineItems(const QStringList& args);
