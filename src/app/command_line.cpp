#include "app/command_line.h"

bool IsDebugSwitch(const QString& arg) {
    return arg.size() == 3 && (arg[0] == '-' || arg[0] == '/') &&
           arg.mid(1).compare(QLatin1String("hm"), Qt::CaseInsensitive) == 0;
}

bool HasDebugSwitch(const QStringList& args) {
    for (const QString& a : args)
        if (IsDebugSwitch(a))
            return true;
    return false;
}

QStringList CommandLineItems(const QStringList& args) {
    QStringList items;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!IsDebugSwitch(args[i]))
            items << args[i];
    return items;
}
