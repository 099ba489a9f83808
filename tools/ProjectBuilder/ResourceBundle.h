#ifndef RESOURCEBUNDLE_H
#define RESOURCEBUNDLE_H

#include <QByteArray>
#include <QMap>
#include <QString>

// The files a project keeps in its binary resource "runtime.bin" (read by the
// runtime as ":/<name>"), packed with Qt's resource compiler.
class ResourceBundle
{
public:
    static constexpr const char *FileName = "runtime.bin";

    void add(const QString &name, const QByteArray &bytes) { m_files.insert(name, bytes); }
    bool isEmpty() const { return m_files.isEmpty(); }
    QByteArray file(const QString &name) const { return m_files.value(name); }

    // Writes the binary resource to `path` (through a temporary file renamed into place).
    bool writeBinary(const QString &path, QString *error) const;
    // Writes every file as a plain file into `folder` (fuzz seeds, inspection).
    bool writePlain(const QString &folder, QString *error) const;
    // The resource compiler used; PANEL_RCC in the environment overrides the built-in path.
    static QString rccPath();

private:
    QMap<QString, QByteArray> m_files;
};

#endif
