#ifndef FILEBROWSERVIEW_H
#define FILEBROWSERVIEW_H

#include "QSSWidget.h"
#include "UtilsHelper.h"

#include <QList>
#include <QModelIndex>
#include <QStringList>

class FileBrowserModel;
class QSSComboBox;
class QSSLabel;
class QSSLineEdit;
class QSSPushButton;
class QSSTreeView;

// The file browser of a screen (class id 48): the folders and files of a
// mounted removable disk ("USB", "SD Card"; on device types 9 and 13 also
// the controller's program folder). A tapped or activated folder is written
// (ending in "/") into `tagId` and `fileTagId`; a file's folder into
// `tagId` and its path into `fileTagId`. Hovering writes nothing. Update
// (also at every show, and when a disk comes or goes while shown) lists the
// mounted disks again and keeps the one shown while it is there.
class FileBrowserView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(int fileTagId READ fileTagId WRITE setFileTagId)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(bool showFileName READ showFileName WRITE setShowFileName)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)

public:
    // The board's folder of the controller's programs (device types 9 and 13).
    static constexpr const char *ProgramFolder = "/App/PlcLogic/_cnc";

    explicit FileBrowserView(QWidget *parent = nullptr);

    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    int fileTagId() const { return m_fileTagId; }
    void setFileTagId(int id) { m_fileTagId = id; }
    bool display() const { return m_display; }
    void setDisplay(bool on) { m_display = on; }
    bool showFileName() const { return m_showFileName; }
    void setShowFileName(bool show);
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);

    // Shows the tree of `path`; none for an empty path.
    void setRootPath(const QString &path);
    FileBrowserModel *model() const { return m_model; }
    QSSTreeView *tree() const { return m_tree; }
    QSSComboBox *deviceChoice() const { return m_devices; }
    QSSLineEdit *fileNameField() const { return m_fileName; }

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId);
    void slot_fileTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_deviceChanged(int index);
    void slot_clicked(const QModelIndex &index);
    void slot_updateBtnClicked();

protected:
    // The mounted removable disks (tests give their own).
    virtual QList<UtilsHelper::RemovableDev> mountedDevices() const;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void diskAlarm(int id);
    void retranslate();
    static QStringList translatedHeaders();
    static QString programFolderEntry();

    QList<UtilsHelper::RemovableDev> m_deviceList;
    FileBrowserModel *m_model = nullptr;
    QStringList m_headers;
    QString m_programFolder;
    QSSPushButton *m_update;
    QSSLabel *m_mountLabel;
    QSSComboBox *m_devices;
    QSSLabel *m_fileLabel;
    QSSLineEdit *m_fileName;
    QSSTreeView *m_tree;
    QString m_styleSheet;
    int m_tagId = -1;
    int m_fileTagId = -1;
    bool m_display = false;
    bool m_showFileName = true;
};

#endif
