#!/usr/bin/python3
"""A mail server of a test's own (aiosmtpd) on 127.0.0.1.

    smtp_sink.py PORT [--cert FILE --key FILE] [--starttls | --smtps]
                      [--auth USER:PASSWORD] [--reply CODE] [--hang]

Prints "ready PORT" once it takes connections, then one JSON line per event:
  {"event": "auth", "tls": bool, "mechanism": ..., "ok": bool}
  {"event": "message", "tls": bool, "mail_from": ..., "rcpt_tos": [...],
   "from": [name, address], "to": [[name, address], ...], "subject": ...,
   "body": ..., "headers": [names...]}
  {"event": "refused", "code": CODE, "rcpt": ...}
--starttls offers STARTTLS and requires it before MAIL; --smtps speaks TLS
from the start. With --auth every AUTH is recorded (also one tried in the
clear) and a login is required. --reply answers every RCPT with CODE
(e.g. 550, 451). --hang never answers the end of DATA. Ends on stdin's end.
"""
import argparse
import asyncio
import email
import email.policy
import json
import logging
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


# With --smtps the whole session is TLS: aiosmtpd fills session.ssl only
# after STARTTLS.
IMPLICIT_TLS = False


def encrypted(session):
    return IMPLICIT_TLS or session.ssl is not None


def emit(record):
    print(json.dumps(record), flush=True)


class Handler:
    def __init__(self, reply, hang):
        self.reply = reply
        self.hang = hang

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.reply:
            emit({"event": "refused", "code": self.reply, "rcpt": address})
            return "%d refused by the test" % self.reply
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hang:
            emit({"event": "hanging"})
            await asyncio.sleep(3600)
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        to = [[a.display_name, a.addr_spec] for a in message["To"].addresses] if message["To"] else []
        sender = message["From"].addresses[0] if message["From"] else None
        emit({
            "event": "message",
            "tls": encrypted(session),
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": [sender.display_name, sender.addr_spec] if sender else None,
            "to": to,
            "subject": str(message["Subject"] or ""),
            "body": message.get_body(("plain",)).get_content() if message.get_body(("plain",)) else "",
            "headers": list(message.keys()),
        })
        return "250 Message accepted"


def main():
    # The sink's own notes (AUTH allowed in the clear, on purpose) stay off the output.
    warnings.filterwarnings("ignore")
    logging.disable(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--starttls", action="store_true")
    parser.add_argument("--smtps", action="store_true")
    parser.add_argument("--auth")
    parser.add_argument("--reply", type=int, default=0)
    parser.add_argument("--hang", action="store_true")
    args = parser.parse_args()

    global IMPLICIT_TLS
    IMPLICIT_TLS = args.smtps
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    parameters = {"auth_require_tls": False}
    if args.starttls:
        parameters.update(tls_context=context, require_starttls=True)
    if args.auth:
        user, password = args.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login.decode() == user and data.password.decode() == password
            emit({"event": "auth", "tls": encrypted(session), "mechanism": mechanism, "ok": ok})
            # Not handled: aiosmtpd answers a refusal with 535 (handled, it would say nothing).
            return AuthResult(success=ok, handled=False)

        parameters.update(authenticator=authenticator, auth_required=True)
    controller = Controller(Handler(args.reply, args.hang), hostname="127.0.0.1", port=args.port,
                            ssl_context=context if args.smtps else None, server_hostname="localhost",
                            **parameters)
    controller.start()
    print("ready %d" % args.port, flush=True)
    done = threading.Event()

    def wait_for_stdin():
        sys.stdin.read()
        done.set()

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    done.wait()
    controller.stop()


if __name__ == "__main__":
    main()
