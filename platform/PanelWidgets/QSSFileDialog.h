#ifndef QSSFILEDIALOG_H
#define QSSFILEDIALOG_H

#include "AllowedRoots.h"
#include "QSSDialog.h"

class QListWidgetItem;
class QSSComboBox;
class QSSLabel;
class QSSLineEdit;
class QSSListWidget;
class QSSPushButton;

// The panel's touch file dialog: a choice of roots (by default the start
// folder and the mounted disks), the folders and files of the current
// folder (links are not listed: one could lead off the disk), Up (which
// stops at the root), a filter choice and a name field. A tapped folder is
// entered, a tapped file named, a double-tapped file taken. No typed path
// reaches another folder: a name with "/" or ".." is refused, and so (with a
// tip) is an empty one. Saving, a name no filter takes gets the chosen
// filter's suffix; saving over a file asks first. The chosen path is canonical and inside a root; empty
// when cancelled. Fits an 800 x 480 screen.
class PANELWIDGETS_EXPORT QSSFileDialog : public QSSDialog
{
    Q_OBJECT

public:
    enum Mode { Open, Save };

    // `filter` as Qt's dialogs take it ("Html (*.htm *.html);;Text (*.txt)").
    QSSFileDialog(Mode mode, QWidget *parent, const QString &caption, const QString &folder,
                  const QString &filter, const QStringList &roots = QStringList());

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder = QString(),
                                   const QString &filter = QString(), const QStringList &roots = QStringList());
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder = QString(),
                                   const QString &filter = QString(), const QStringList &roots = QStringList());

    Mode mode() const { return m_mode; }
    QStringList roots() const { return m_roots.roots(); }
    QString currentFolder() const { return m_folder; }
    // Enters `folder` when it is a folder inside a root.
    bool setFolder(const QString &folder);
    bool up();
    // The names listed, folders first and ending in "/".
    QStringList entries() const;
    void setFileName(const QString &name);
    QString fileName() const;
    // The chosen path once accepted.
    QString selectedFile() const { return m_selected; }

public slots:
    void accept() override;

private:
    void chooseRoot(int index);
    void chooseFilter(int index);
    void refresh();
    void entryClicked(QListWidgetItem *entry);
    void entryActivated(QListWidgetItem *entry);
    bool confirmReplace(const QString &path);
    QString withFilterSuffix(const QString &name) const;
    void refuse(const QString &why);

    const Mode m_mode;
    AllowedRoots m_roots;
    QString m_folder;
    QString m_selected;
    QList<QStringList> m_filters;
    QStringList m_patterns;
    QSSComboBox *m_rootChoice;
    QSSPushButton *m_up;
    QSSLabel *m_path;
    QSSListWidget *m_list;
    QSSComboBox *m_filterChoice;
    QSSLineEdit *m_name;
};

#endif
