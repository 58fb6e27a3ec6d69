#!/usr/bin/env python3
"""Finds the delivered message whose raw text contains TOKEN in MAILDIR (new/ and cur/)
and prints what python's email package reads from it, one "key=value" line each:
  count=N                      messages that contain the token
  maxline=N                    bytes of the longest line of the raw message
  header.NAME=decoded value    From, To, Subject, Content-Type, Message-ID
  header.Message-ID.defects=N  what the reader finds wrong with the Message-ID
  part.I.type / .charset / .encoding / .filename / .sha256 / .text
Values are escaped with unicode_escape so that each stays on one line."""
import hashlib
import os
import sys
from email import policy
from email.parser import BytesParser


def esc(value):
    return str(value).encode("unicode_escape").decode("ascii")


def main():
    maildir, token = sys.argv[1], sys.argv[2].encode()
    found = []
    for sub in ("new", "cur"):
        folder = os.path.join(maildir, sub)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                raw = f.read()
            if token in raw:
                found.append(raw)
    print("count=%d" % len(found))
    if not found:
        return
    print("maxline=%d" % max(len(line.rstrip(b"\r")) for line in found[0].split(b"\n")))
    msg = BytesParser(policy=policy.default).parsebytes(found[0])
    for name in ("From", "To", "Subject", "Content-Type", "Message-ID", "X-Mailer", "Envelope-to", "Priority",
                 "Importance", "X-Priority"):
        if msg[name] is not None:
            print("header.%s=%s" % (name, esc(msg[name])))
    if msg["Message-ID"] is not None:
        print("header.Message-ID.defects=%d" % len(msg["Message-ID"].defects))
    print("defects=%d" % len(msg.defects))
    for i, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
        print("part.%d.type=%s" % (i, part.get_content_type()))
        print("part.%d.charset=%s" % (i, part.get_content_charset() or ""))
        print("part.%d.encoding=%s" % (i, part.get("Content-Transfer-Encoding", "")))
        print("part.%d.filename=%s" % (i, esc(part.get_filename() or "")))
        payload = part.get_payload(decode=True) or b""
        print("part.%d.sha256=%s" % (i, hashlib.sha256(payload).hexdigest()))
        if part.get_content_maintype() == "text":
            print("part.%d.text=%s" % (i, esc(part.get_content())))


if __name__ == "__main__":
    main()
