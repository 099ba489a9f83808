#ifndef PRESSGATE_H
#define PRESSGATE_H

class QEventLoop;
class QObject;

// What an operator's press must pass before it acts: a link that can carry
// its write, the right (with the logon offered), then the confirmation box,
// then the hold delay, in that order. The logon dialog, the box and the hold
// delay each run an event loop of their own, during which a screen switch
// may delete the item; the gate checks for that after each of them and then
// touches the item no more.
//
// A press whose write cannot reach the controller, and a write the service
// refuses, are answered with a warning box (open, not waited for), the one
// way every control tells the operator so.
class PressGate
{
public:
    enum Outcome {
        Granted,    // the press acts
        Refused,    // the link is down, no right, or the box was not confirmed
        Cancelled,  // released before the hold delay ended
        Deleted     // the item is gone: touch nothing of it
    };

    struct Steps
    {
        int authorizationId = -1;  // -1: no right asked
        bool confirm = false;
        int holdMs = 0;            // 0 or less: no hold delay
        const char *context = "PushButtonItem";  // translation context of the boxes
        // The tag the press writes; -1: none (the link is not asked).
        int writeTagId = -1;
    };

    // Runs the steps for `item`. While the hold delay runs, `*holdLoop`
    // points at its loop; a release ends it early with cancel().
    static Outcome pass(QObject *item, const Steps &steps, QEventLoop **holdLoop);
    // Ends a running hold delay as cancelled (the finger was lifted).
    static void cancel(QEventLoop *holdLoop);

    // The link step on its own, for presses that pass no gate (fields,
    // lists, sliders): true, with the box shown, when the connection of
    // `writeTagId` has failed or is switched off (a connection that has not
    // answered yet is not down). Without a tag service: when `item` shows a
    // tag offline.
    static bool refusesOffline(QObject *item, int writeTagId, const char *context);
    // Tells the operator that the service refused a write of a press.
    static void writeFailed(const char *context);
};

#endif
