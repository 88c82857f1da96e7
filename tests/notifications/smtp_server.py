#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests (aiosmtpd).

smtp_server.py HOST PORT OUTDIR [--implicit-tls CERT KEY] [--starttls CERT KEY]
               [--login USER PASSWORD] [--delay SECONDS]

Every accepted message is written to OUTDIR/<n>.json with the envelope, the
parsed message, whether the session ran over TLS and the login used. Creates
OUTDIR/READY once it accepts connections; stops on SIGTERM.
"""
import argparse
import asyncio
import email
import email.policy
import itertools
import json
import os
import signal
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class Handler:
    def __init__(self, outdir, delay):
        self.outdir = outdir
        self.delay = delay
        self.counter = itertools.count(1)

    async def handle_DATA(self, server, session, envelope):
        if self.delay:
            await asyncio.sleep(self.delay)
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        html = message.get_body(("html",))
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(message["From"]),
            "to": str(message["To"]),
            "subject": str(message["Subject"]),
            "html_type": html.get_content_type() if html else None,
            "html_charset": html.get_content_charset() if html else None,
            "html": html.get_content().rstrip("\n") if html else None,
            "attachments": [[a.get_filename(), a.get_content_type(), len(a.get_content())]
                            for a in message.iter_attachments()],
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "login": session.auth_data.login.decode() if session.authenticated else None,
        }
        n = next(self.counter)
        path = os.path.join(self.outdir, "%04d.json" % n)
        # Each attachment's bytes beside the record, for tests that read them back.
        record["attachment_files"] = []
        for i, a in enumerate(message.iter_attachments()):
            saved = os.path.join(self.outdir, "%04d-%d.bin" % (n, i))
            with open(saved, "wb") as f:
                f.write(a.get_content())
            record["attachment_files"].append(saved)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 OK"


class Authenticator:
    def __init__(self, user, password):
        self.user = user
        self.password = password

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode(), auth_data.password.decode()) == (self.user, self.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)


def context(cert, key):
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


def main():
    p = argparse.ArgumentParser()
    p.add_argument("host")
    p.add_argument("port", type=int)
    p.add_argument("outdir")
    p.add_argument("--implicit-tls", nargs=2)
    p.add_argument("--starttls", nargs=2)
    p.add_argument("--login", nargs=2)
    p.add_argument("--delay", type=float, default=0)
    a = p.parse_args()

    kwargs = {}
    if a.login:
        kwargs.update(authenticator=Authenticator(*a.login), auth_require_tls=False)
    if a.starttls:
        kwargs["tls_context"] = context(*a.starttls)
    controller = Controller(Handler(a.outdir, a.delay), hostname=a.host, port=a.port,
                            ssl_context=context(*a.implicit_tls) if a.implicit_tls else None,
                            **kwargs)
    controller.start()
    with open(os.path.join(a.outdir, "READY"), "w"):
        pass
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.is_set():
        time.sleep(0.1)
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
