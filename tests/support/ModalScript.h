#ifndef MODALSCRIPT_H
#define MODALSCRIPT_H

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal boxes the code under test runs, one after the other, as
// the operator of a test's script would: each box that comes up gets the
// next answer (Yes, No, a choice); a box beyond the script is closed with
// reject() (OK on a notice). The text of every box is kept, in order.
class ModalScript : public QObject
{
public:
    using Answer = std::function<void(QDialog *)>;

    explicit ModalScript(QList<Answer> answers = {}) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start(20);
    }

    static Answer yes()
    {
        return [](QDialog *box) { box->accept(); };
    }
    static Answer no()
    {
        return [](QDialog *box) { box->reject(); };
    }
    // Picks entry `index` of the box's choice list, then Yes.
    static Answer choose(int index)
    {
        return [index](QDialog *box) {
            if (auto *choice = box->findChild<QComboBox *>())
                choice->setCurrentIndex(index);
            box->accept();
        };
    }

    // The first label's text of each box answered.
    QStringList texts() const { return m_texts; }

private:
    void poll()
    {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || box == m_last || !box->isVisible())
            return;
        m_last = box;
        QLabel *label = box->findChild<QLabel *>();
        m_texts << (label ? label->text() : QString());
        const Answer answer = m_answers.isEmpty() ? no() : m_answers.takeFirst();
        // The next box may be the same object shown again.
        QTimer::singleShot(0, box, [this, box, answer] {
            answer(box);
            m_last = nullptr;
        });
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    QStringList m_texts;
    QPointer<QDialog> m_last;
};

#endif
