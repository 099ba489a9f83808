#ifndef CUSTOMDIALOG_H
#define CUSTOMDIALOG_H

#include <QtCore/QModelIndex>
#include <QtWidgets/QDialog>

class CustomStringListModel;
class QListView;
class QPushButton;

// The full-size list of a recipe view's data records: a tap picks a row, OK
// takes it (the row last tapped, kept across openings), Cancel or a tap
// outside leaves the selection as it was.
class CustomDialog : public QDialog
{
    Q_OBJECT

public:
    CustomDialog(CustomStringListModel *model, QWidget *parent = nullptr);

    void setCurrentRow(int row);
    void setListFont(const QFont &font);
    void setListPalette(const QPalette &palette, bool alternating);
    void setStringList(const QStringList &strings);
    QListView *listView() const { return m_list; }

signals:
    void currentIndexChanged(int row);

public slots:
    void selectionChanged(const QModelIndex &index);
    void acceptSlot();
    void rejectSlot();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    CustomStringListModel *m_model;
    QListView *m_list;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    // The row last tapped: kept when the dialog closes and opens again.
    int m_clickedRow = -1;
};

#endif
