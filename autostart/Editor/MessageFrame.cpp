/*
 * Creates the widgets of a message box as children of the given box, which thereby owns them, and
 * sets their texts and visibility. The returned struct holds plain pointers that the caller hands
 * back to apply().
 */
#include "MessageFrame.h"

#include "HMIMetaInfo.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

namespace {

QPushButton *button(QWidget *box)
{
    auto *b = new QPushButton(box);
    b->setObjectName(QStringLiteral("Messagebtn"));
    // Scale factors of 0.8 give a minimum of 80 by 32 pixels.
    b->setMinimumSize(int(100 * HMIMetaInfo::wScaleFactor()), int(40 * HMIMetaInfo::hScaleFactor()));
    return b;
}

} // namespace

MessageFrame MessageFrame::build(QWidget *box, const QString &context)
{
    MessageFrame frame {};
    frame.background = new QFrame(box);
    frame.background->setStyleSheet(QStringLiteral(
        "QFrame { border : 1px solid #9b9b9b; border-radius: 4px; background-color :#ffffff; }"));
    // Stays out of the layout and below the other children; the box itself must size it.
    frame.background->lower();
    frame.text = new QLabel(box);
    frame.text->setAlignment(Qt::AlignCenter);
    frame.text->setWordWrap(true);
    frame.yes = button(box);
    frame.no = button(box);
    frame.ok = button(box);

    auto *layout = new QVBoxLayout(box);
    layout->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addWidget(frame.text);
    layout->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(frame.yes);
    row->addWidget(frame.no);
    row->addWidget(frame.ok);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Fixed));
    // Mode -1 sets the button texts but hides nothing, so the buttons keep their state until a
    // mode from 0 to 2 is applied.
    apply(frame, context, QString(), -1);
    return frame;
}

void MessageFrame::apply(const MessageFrame &frame, const QString &context, const QString &text, int mode)
{
    // Kept in a local variable because constData() points into it during the three calls below.
    const QByteArray ctx = context.toLatin1();
    frame.text->setText(text);
    frame.yes->setText(QCoreApplication::translate(ctx.constData(), "Yes"));
    frame.no->setText(QCoreApplication::translate(ctx.constData(), "No"));
    frame.ok->setText(QCoreApplication::translate(ctx.constData(), "OK"));
    if (mode < 0 || mode > 2)
        return;
    frame.yes->setVisible(mode == 0);
    frame.no->setVisible(mode == 0);
    frame.ok->setVisible(mode == 1);
}
