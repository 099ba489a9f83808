/*
 * Declares a table widget whose configuration arrives through Qt properties and whose live values
 * arrive through one slot. The simple setters store their value without touching the table,
 * whereas the row data and the picture name are passed on to the model.
 */
#ifndef TAGMONITORVIEW_H
#define TAGMONITORVIEW_H

#include "QSSTableView.h"
#include "TagMonitorRow.h"

class TagMonitorTableDataDelegate;
class TagMonitorTableModel;

// The tag monitor: a table of rows (description, address, status picture)
// showing a monitored tag: a bit tag turns every row to its picture for the
// bit's value, an unsigned byte gives row i the picture of bit 7 - i.
class TagMonitorView : public QSSTableView
{
    Q_OBJECT
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(QString tagAddress READ tagAddress WRITE setTagAddress)
    Q_PROPERTY(QString pictureName READ pictureName WRITE setPictureName)
    Q_PROPERTY(int tagMonitorStatus READ tagMonitorStatus WRITE setTagMonitorStatus)
    Q_PROPERTY(int tagMonitorId READ tagMonitorId WRITE setTagMonitorId)
    Q_PROPERTY(QByteArray tagMonitorData READ tagMonitorData WRITE setTagMonitorData)

public:
    // The model and the delegate are created as children of the view, which deletes them with
    // itself.
    explicit TagMonitorView(QWidget *parent = nullptr);

    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &palette);
    QString viewStyleSheet() const { return m_styleSheet; }
    // Keeps the text for viewStyleSheet() and applies it to the widget as well.
    void setViewStyleSheet(const QString &sheet);
    QString tagAddress() const { return m_tagAddress; }
    void setTagAddress(const QString &address) { m_tagAddress = address; }
    QString pictureName() const { return m_pictureName; }
    // Puts the picture into the status slot that m_tagMonitorStatus names at the time of the call;
    // a later change of status does not move it.
    void setPictureName(const QString &name);
    int tagMonitorStatus() const { return m_tagMonitorStatus; }
    void setTagMonitorStatus(int status) { m_tagMonitorStatus = status; }
    int tagMonitorId() const { return m_tagMonitorId; }
    void setTagMonitorId(int id) { m_tagMonitorId = id; }
    // Writes the model's rows, which for a byte tag include the pictures shown at that moment.
    QByteArray tagMonitorData() const;
    void setTagMonitorData(const QByteArray &bytes);

    TagMonitorTableModel *monitorModel() const { return m_model; }

public slots:
    // The tag's data type decides how value is read; types other than bit and unsigned byte change
    // nothing.
    virtual void slot_tagMonitorIdChanged(const QVariant &value, int state, int tagId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void applyHeaderFont();

    TagMonitorTableModel *m_model;
    TagMonitorTableDataDelegate *m_delegate;
    // The rows as last configured, from which a byte value picks its off and on pictures.
    QList<TagMonitorRow> m_configured;
    QString m_styleSheet;
    QString m_tagAddress;
    QString m_pictureName;
    int m_tagMonitorStatus = 0;
    // -1 is the id that the slot also treats as no tag.
    int m_tagMonitorId = -1;
};

#endif
