// A temporary folder for a test, with helpers to make and read files in it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class TTestFolder {
public:
    QString path(const QString& rel = {}) const { return m_dir.path() + u'/' + rel; }
    // Writes the file, making its folders; returns its path.
    QString write(const QString& rel, const QByteArray& bytes = "x") const {
        const QString p = path(rel);
        QDir().mkpath(p.left(p.lastIndexOf(u'/')));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    QByteArray read(const QString& rel) const {
        QFile f(path(rel));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
};
