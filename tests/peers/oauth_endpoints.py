#!/usr/bin/env python3
"""The loopback OAuth2 authorization server and mail sink of the dovecot peer.

HTTP on 127.0.0.1 (port in STATE/http_port):
  POST /token       RFC 6749 token endpoint: client_credentials (client_secret_basic),
                    refresh_token (rotates the refresh token when "rotate" is set) and the
                    RFC 8628 device_code grant (answers from the "device_script" list)
  POST /device      RFC 8628 device authorization endpoint
  POST /introspect  RFC 7662 introspection for Dovecot's oauth2 passdb (introspection_mode
                    = post): {"active": true, "username": ...} for a live token
  POST /admin/state JSON merged into the state (tests set behaviour: token_error, rotate,
                    expires_in, device_script, interval, down); /admin/reset; /admin/issue
                    mints a live token for a user; /admin/revoke {"token": ...}; GET
                    /admin/log the requests so far, GET /admin/tokens every token minted
The same over TLS (STATE/https_port) with STATE/pki/localhost.pem.
SMTP on 127.0.0.1 (port in STATE/sink_port): takes every message Dovecot relays and writes
it to STATE/sink/N.eml.
Stops on SIGTERM.
"""
import base64
import json
import os
import socketserver
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STATE_DIR = sys.argv[1]
CLIENT_ID, CLIENT_SECRET = "orv-client", "orv-client-secret"
LOCK = threading.Lock()


def fresh_state():
    return {"live": {}, "refresh": {}, "serial": 0, "rotate": False, "expires_in": 3600,
            "token_error": None, "device_script": [], "interval": 1, "device_expires_in": 600,
            "log": [], "minted": [], "user": "orvuser@orv.test"}


STATE = fresh_state()


def mint(prefix):
    STATE["serial"] += 1
    token = "%s-%d-%s" % (prefix, STATE["serial"], base64.urlsafe_b64encode(os.urandom(9)).decode())
    STATE["minted"].append(token)
    return token


def grant_tokens(user):
    token = mint("at")
    STATE["live"][token] = user
    reply = {"access_token": token, "token_type": "Bearer", "expires_in": STATE["expires_in"]}
    return reply


class Http(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, obj):
        body = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with LOCK:
            if self.path == "/admin/log":
                return self.answer(200, STATE["log"])
            if self.path == "/admin/tokens":
                return self.answer(200, STATE["minted"])
        self.answer(404, {"error": "not_found"})

    def client_ok(self, form):
        auth = self.headers.get("Authorization", "")
        if auth.startswith("Basic "):
            ident, _, secret = base64.b64decode(auth[6:]).decode().partition(":")
            return urllib.parse.unquote_plus(ident) == CLIENT_ID and urllib.parse.unquote_plus(secret) == CLIENT_SECRET
        return form.get("client_id") == CLIENT_ID  # a public client

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode()
        with LOCK:
            if self.path.startswith("/admin/"):
                return self.admin(raw)
            form = {k: v[0] for k, v in urllib.parse.parse_qs(raw, keep_blank_values=True).items()}
            STATE["log"].append({"path": self.path, "grant_type": form.get("grant_type", ""),
                                 "refresh_token": form.get("refresh_token", ""),
                                 "authorization": self.headers.get("Authorization", "")})
            if self.path == "/introspect":
                token = form.get("token") or self.headers.get("Authorization", "")[7:]
                user = STATE["live"].get(token)
                return self.answer(200, {"active": True, "username": user} if user else {"active": False})
            if self.path == "/device":
                if not self.client_ok(form):
                    return self.answer(401, {"error": "invalid_client"})
                return self.answer(200, {"device_code": "dev-code", "user_code": "ORVN-TEST",
                                         "verification_uri": "https://login.orv.test/device",
                                         "expires_in": STATE["device_expires_in"], "interval": STATE["interval"]})
            if self.path == "/token":
                return self.token(form)
        self.answer(404, {"error": "not_found"})

    def token(self, form):
        if STATE["token_error"]:
            return self.answer(400, STATE["token_error"])
        if not self.client_ok(form):
            return self.answer(401, {"error": "invalid_client", "error_description": "unknown client"})
        grant = form.get("grant_type")
        if grant == "client_credentials":
            return self.answer(200, grant_tokens(STATE["user"]))
        if grant == "refresh_token":
            user = STATE["refresh"].get(form.get("refresh_token"))
            if user is None:
                return self.answer(400, {"error": "invalid_grant", "error_description": "refresh token revoked"})
            reply = grant_tokens(user)
            if STATE["rotate"]:
                del STATE["refresh"][form["refresh_token"]]
                new = mint("rt")
                STATE["refresh"][new] = user
                reply["refresh_token"] = new
            return self.answer(200, reply)
        if grant == "urn:ietf:params:oauth:grant-type:device_code":
            step = STATE["device_script"].pop(0) if STATE["device_script"] else "expired_token"
            if step != "ok":
                return self.answer(400, {"error": step})
            reply = grant_tokens(STATE["user"])
            new = mint("rt")
            STATE["refresh"][new] = STATE["user"]
            reply["refresh_token"] = new
            return self.answer(200, reply)
        return self.answer(400, {"error": "unsupported_grant_type"})

    def admin(self, raw):
        data = json.loads(raw or "{}")
        if self.path == "/admin/reset":
            STATE.clear()
            STATE.update(fresh_state())
            return self.answer(200, {})
        if self.path == "/admin/state":
            STATE.update(data)
            return self.answer(200, {})
        if self.path == "/admin/issue":
            token = mint("at")
            STATE["live"][token] = data.get("user", STATE["user"])
            return self.answer(200, {"access_token": token})
        if self.path == "/admin/refresh":
            token = mint("rt")
            STATE["refresh"][token] = data.get("user", STATE["user"])
            return self.answer(200, {"refresh_token": token})
        if self.path == "/admin/revoke":
            STATE["live"].pop(data.get("token", ""), None)
            return self.answer(200, {})
        return self.answer(404, {})


class Sink(socketserver.StreamRequestHandler):
    counter = 0

    def reply(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        self.reply("220 sink.orv.test ESMTP")
        data = None
        while True:
            line = self.rfile.readline(65536)
            if not line:
                return
            if data is not None:
                if line in (b".\r\n", b".\n"):
                    with LOCK:
                        Sink.counter += 1
                        path = os.path.join(STATE_DIR, "sink", "%d.eml" % Sink.counter)
                    with open(path + ".tmp", "wb") as f:
                        f.write(b"".join(data))
                    os.rename(path + ".tmp", path)
                    data = None
                    self.reply("250 2.0.0 queued")
                else:
                    data.append(line[1:] if line.startswith(b"..") else line)
                continue
            verb = line[:4].upper()
            if verb in (b"EHLO", b"LHLO"):
                self.reply("250-sink.orv.test")
                self.reply("250-8BITMIME")
                self.reply("250 PIPELINING")
            elif verb == b"DATA":
                data = []
                self.reply("354 go ahead")
            elif verb == b"QUIT":
                self.reply("221 bye")
                return
            else:
                self.reply("250 ok")


class ThreadingTcp(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    os.makedirs(os.path.join(STATE_DIR, "sink"), exist_ok=True)
    http = ThreadingHTTPServer(("127.0.0.1", 0), Http)
    sink = ThreadingTcp(("127.0.0.1", 0), Sink)
    threading.Thread(target=sink.serve_forever, daemon=True).start()
    # The same endpoints over TLS with the peer's test certificate (localhost, 127.0.0.1).
    https = ThreadingHTTPServer(("127.0.0.1", 0), Http)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(STATE_DIR, "pki", "localhost.pem"), os.path.join(STATE_DIR, "pki", "localhost.key"))
    https.socket = context.wrap_socket(https.socket, server_side=True)
    threading.Thread(target=https.serve_forever, daemon=True).start()
    with open(os.path.join(STATE_DIR, "https_port"), "w") as f:
        f.write("%d\n" % https.server_address[1])
    with open(os.path.join(STATE_DIR, "sink_port"), "w") as f:
        f.write("%d\n" % sink.server_address[1])
    with open(os.path.join(STATE_DIR, "http_port"), "w") as f:
        f.write("%d\n" % http.server_address[1])
    http.serve_forever()


if __name__ == "__main__":
    main()
