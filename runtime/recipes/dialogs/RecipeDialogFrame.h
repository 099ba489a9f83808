#ifndef RECIPEDIALOGFRAME_H
#define RECIPEDIALOGFRAME_H

class QDialog;
class QString;
class QLayout;
class QPushButton;
class QSSDialog;
class QWidget;

// The frame the recipe dialogs share: title, scaled font, body, OK and
// Cancel. Returns the OK button; Cancel rejects.
namespace RecipeDialogFrame {
QPushButton *build(QSSDialog *dialog, const QString &title, QLayout *body);
}

#endif
