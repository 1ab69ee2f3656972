// The program's command line: names to add to the playlist and the "hm"
// switch (after "-" or "/", any letter case) that shows the Debug button.
#pragma once

#include <QStringList>

bool IsDebugSwitch(const QString& arg);
bool HasDebugSwitch(const QStringList& args);
// The arguments without the program name and without switches. Names are made
// absolute against `folder` (the working folder of the process that got them),
// so the running instance that receives them adds the right files; an
// address with a scheme ("http://...") stays as it is.
QStringList CommandLineItems(const QStringList& args, const QString& folder = QString());
// The process's arguments, read before any application object exists.
QStringList ProcessArguments(int argc, char** argv);
