/*
 * Separates the debug switch from the names to add. Plain names are made absolute against a given
 * folder, while addresses with a scheme are passed on untouched.
 */
#include "app/command_line.h"

#include <QDir>

bool IsDebugSwitch(const QString& arg) {
    // Exactly three characters, in any letter case: "-hm", "/HM" and "-hM" all count.
    return arg.size() == 3 && (arg[0] == '-' || arg[0] == '/') &&
           arg.mid(1).compare(QLatin1String("hm"), Qt::CaseInsensitive) == 0;
}

bool HasDebugSwitch(const QStringList& args) {
    for (const QString& a : args)
        if (IsDebugSwitch(a))
            return true;
    return false;
}

namespace {
bool HasScheme(const QString& name) {
    const qsizetype colon = name.indexOf(QLatin1String("://"));
    if (colon <= 1)
        return false;
    for (qsizetype i = 0; i < colon; ++i)
        if (!name[i].isLetterOrNumber() && name[i] != u'+' && name[i] != u'-' && name[i] != u'.')
            return false;
    return true;
}
} // namespace

QStringList CommandLineItems(const QStringList& args, const QString& folder) {
    QStringList items;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (IsDebugSwitch(a))
            continue;
        if (folder.isEmpty() || a.isEmpty() || HasScheme(a))
            items << a;
        else
            items << QDir::cleanPath(QDir(folder).absoluteFilePath(a));
    }
    return items;
}

QStringList ProcessArguments(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}
