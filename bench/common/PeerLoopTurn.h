#ifndef PEERLOOPTURN_H
#define PEERLOOPTURN_H

#include "ExchangeTurn.h"
#include "PeerProcess.h"

#include <QString>
#include <QStringList>

// One turn of a reference client's own loop (the benches' node scripts):
// `command` with the turn's seconds goes to the peer, which answers
// "done <frames> <seconds> <CPU microseconds> <failures> <first word>".
// A missing or malformed answer is one failure.
inline ExchangeTurn peerLoopTurn(PeerProcess &peer, const QString &command, double seconds,
                                 QString *firstWord = nullptr)
{
    ExchangeTurn turn;
    const QStringList answer =
        peer.request(QStringLiteral("%1 %2").arg(command).arg(seconds), int(seconds * 1000) + 10000)
            .split(QLatin1Char(' '));
    if (answer.size() < 6 || answer[0] != QLatin1String("done")) {
        turn.failures = 1;
        return turn;
    }
    turn.frames = answer[1].toLong();
    turn.seconds = answer[2].toDouble();
    turn.cpuSeconds = answer[3].toDouble() / 1e6;
    turn.failures = answer[4].toLong();
    if (firstWord)
        *firstWord = answer[5];
    return turn;
}

#endif
