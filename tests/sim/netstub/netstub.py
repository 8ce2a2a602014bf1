#!/usr/bin/python3
"""HTTPS stand-in for the network services the program talks to.

Standard library only. It listens on 127.0.0.1 with a port chosen by the system, answers
from a JSON script that the test may rewrite at any time, and appends every request it
receives to a JSON-lines log before answering, so a client that has its reply can read its
request in the log.

    netstub.py --dir WORKDIR [--san DNS:localhost,IP:127.0.0.1] [--timeout 120]

At start it makes a test certificate authority and a server certificate signed by it in
WORKDIR (ca.pem, ca-key.pem, server.pem, server-key.pem), then prints "PORT <n>" and
"READY" on stdout. It stops when stdin closes (the test ended or died), on SIGTERM, or when
--timeout seconds have passed.

Script (WORKDIR/script.json, read again whenever it changes):
    {"routes": [ {
        "method": "GET",               any method when absent
        "path": "/a/b",                the path without the query must equal this, or
        "prefix": "/a/b?file=",        the whole request target must start with this
        "query": "x=1",                optional: the query must equal this
        "status": 200,
        "headers": {"Content-Type": "application/json"},
        "body": "text" | "bodyBase64": "..." | "bodyFile": "/abs/path" | "bodyJson": {...},
        "requireAuthorization": "Basic ...",  answer 401 (WWW-Authenticate: Basic) unless the
                                       request carries exactly this Authorization header
        "delayMs": 0,                  wait before answering
        "drop": false,                 close the connection without any answer
        "dropAfterBytes": -1,          announce the full length, send this many body bytes, close
        "chunkSize": 0, "chunkDelayMs": 0,   send the body in slow pieces
        "times": 0,                    use this route only this many times (0: always)
        "authorizationRedirect": "code=abc",  answer as an OAuth 2 authorization page: 302 to the
                                       request's redirect_uri with this query (400 when the request
                                       lacks response_type=code, client_id or redirect_uri)
        "objectStore": {               answer as an S3 object store (path style, "/bucket/key"):
            "accessKey": "...", "secretKey": "...", "region": "us-east-1",
            "mode": "ok" | "down" | "403" | "500",   down closes the connection unanswered
            "headSizeDelta": 0         added to the size a HEAD reports
        }
    } ] }
An object-store route checks every request's AWS Signature V4 with botocore (the request must
carry exactly the Authorization header botocore makes from the signed headers, the body and the
request's x-amz-date) and answers 403 SignatureDoesNotMatch when it differs. PUT keeps the body
as WORKDIR/objects/<bucket>/<key> (a test may remove them), HEAD answers its size, GET its bytes.
The first route that matches and is not used up answers. No match: 404 {"error": "no route"}.

Log (WORKDIR/requests.jsonl), one object a line:
    {"method", "target", "path", "query", "headers": [[name, value], ...], "bodyBase64", "route"}
"""

import argparse
import base64
import datetime
import hashlib
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_BODY = 64 * 1024 * 1024


def make_certificates(workdir, san):
    ca_key = os.path.join(workdir, "ca-key.pem")
    ca = os.path.join(workdir, "ca.pem")
    key = os.path.join(workdir, "server-key.pem")
    csr = os.path.join(workdir, "server.csr")
    cert = os.path.join(workdir, "server.pem")
    ext = os.path.join(workdir, "server.ext")

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)

    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-days", "30", "-subj", "/CN=Zurevid Test Authority", "-keyout", ca_key, "-out", ca,
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-subj", "/CN=netstub", "-keyout", key, "-out", csr)
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=%s\n" % san)
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
        "-days", "30", "-extfile", ext, "-out", cert)
    return cert, key


class Script:
    """The routes, read again when the file changes; use counts restart with a new script."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.raw = None
        self.routes = []
        self.used = []

    def _reload(self):
        try:
            with open(self.path, "rb") as f:
                raw = f.read()
        except FileNotFoundError:
            raw = b""
        if raw == self.raw:
            return
        self.raw = raw
        try:
            self.routes = json.loads(raw.decode("utf-8")).get("routes", []) if raw else []
        except (ValueError, UnicodeDecodeError) as e:
            sys.stderr.write("netstub: bad script: %s\n" % e)
            self.routes = []
        self.used = [0] * len(self.routes)

    def match(self, method, target):
        parts = urllib.parse.urlsplit(target)
        with self.lock:
            self._reload()
            for i, r in enumerate(self.routes):
                if r.get("method") and r["method"].upper() != method:
                    continue
                if "path" in r and r["path"] != parts.path:
                    continue
                if "prefix" in r and not target.startswith(r["prefix"]):
                    continue
                if "query" in r and r["query"] != parts.query:
                    continue
                times = int(r.get("times", 0))
                if times and self.used[i] >= times:
                    continue
                self.used[i] += 1
                return i, r
        return -1, None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "netstub/1"
    timeout = 30  # a client that stalls mid-request frees its thread

    def log_message(self, fmt, *args):  # the request log is the file, keep stderr quiet
        pass

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            out = bytearray()
            while True:
                line = self.rfile.readline(1024)
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(out)
                if len(out) + size > MAX_BODY:
                    raise ValueError("body too large")
                out += self.rfile.read(size)
                self.rfile.readline(1024)
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length < 0 or length > MAX_BODY:
            raise ValueError("bad length")
        return self.rfile.read(length) if length else b""

    def _handle(self):
        body = self._read_body()
        index, route = self.server.script.match(self.command, self.path)
        parts = urllib.parse.urlsplit(self.path)
        entry = {
            "method": self.command,
            "target": self.path,
            "path": parts.path,
            "query": parts.query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "bodyBase64": base64.b64encode(body).decode("ascii"),
            "route": index,
        }
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
                f.flush()
        if route is None:
            self._answer(404, {"Content-Type": "application/json"}, b'{"error": "no route"}')
            return
        if "objectStore" in route:
            self._object_store(route["objectStore"], parts, body)
            return
        required = route.get("requireAuthorization")
        if required is not None and self.headers.get("Authorization") != required:
            self._answer(401, {"Content-Type": "application/json",
                               "WWW-Authenticate": 'Basic realm="netstub"'},
                         b'{"error": "unauthorized"}')
            return
        delay = int(route.get("delayMs", 0))
        if delay > 0:
            time.sleep(delay / 1000.0)
        if "authorizationRedirect" in route:
            self._authorization_page(route["authorizationRedirect"], parts.query)
            return
        if route.get("drop"):
            self._drop()
            return
        if "bodyBase64" in route:
            payload = base64.b64decode(route["bodyBase64"])
        elif "bodyFile" in route:
            with open(route["bodyFile"], "rb") as f:
                payload = f.read()
        elif "bodyJson" in route:
            payload = json.dumps(route["bodyJson"]).encode("utf-8")
        else:
            payload = route.get("body", "").encode("utf-8")
        self._answer(int(route.get("status", 200)), route.get("headers", {}), payload,
                     int(route.get("dropAfterBytes", -1)), int(route.get("chunkSize", 0)),
                     int(route.get("chunkDelayMs", 0)))

    def _answer(self, status, headers, payload, drop_after=-1, chunk=0, chunk_delay=0):
        self.send_response(status)
        names = {k.lower() for k in headers}
        for k, v in headers.items():
            self.send_header(k, str(v))
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if drop_after >= 0:
            payload = payload[:drop_after]
        if chunk > 0:
            for start in range(0, len(payload), chunk):
                self.wfile.write(payload[start:start + chunk])
                self.wfile.flush()
                if chunk_delay > 0:
                    time.sleep(chunk_delay / 1000.0)
        else:
            self.wfile.write(payload)
        self.wfile.flush()
        if drop_after >= 0:
            self._drop()

    def _authorization_page(self, redirect_query, query):
        """The user has approved (or refused): send the browser back to the client's redirect URI."""
        items = urllib.parse.parse_qs(query, keep_blank_values=True)
        redirect = items.get("redirect_uri", [""])[0]
        if items.get("response_type") != ["code"] or not items.get("client_id", [""])[0] or not redirect:
            self._answer(400, {"Content-Type": "application/json"}, b'{"error": "invalid_request"}')
            return
        separator = "&" if urllib.parse.urlsplit(redirect).query else "?"
        self._answer(302, {"Location": redirect + separator + redirect_query}, b"")

    def _s3_error(self, status, code, message):
        xml = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%s</Code><Message>%s</Message></Error>"
               % (code, message)).encode("utf-8")
        self._answer(status, {"Content-Type": "application/xml"}, xml)

    def _object_store(self, conf, parts, body):
        mode = str(conf.get("mode", "ok"))
        if mode == "down":
            self._drop()
            return
        if mode == "403":
            self._s3_error(403, "AccessDenied", "Access Denied")
            return
        if mode == "500":
            self._s3_error(500, "InternalError", "We encountered an internal error. Please try again.")
            return
        problem = verify_sigv4(self.command, self.path, self.headers, body, conf)
        if problem:
            self._s3_error(403, "SignatureDoesNotMatch", problem)
            return
        key = urllib.parse.unquote(parts.path)
        path = os.path.normpath(os.path.join(self.server.objects_dir, key.lstrip("/")))
        if not path.startswith(self.server.objects_dir + os.sep):
            self._s3_error(400, "InvalidURI", "Couldn't parse the specified URI.")
            return
        if self.command == "PUT":
            with self.server.log_lock:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(body)
            self._answer(200, {"ETag": '"%s"' % hashlib.md5(body).hexdigest()}, b"")
        elif self.command in ("HEAD", "GET"):
            with self.server.log_lock:
                try:
                    with open(path, "rb") as f:
                        stored = f.read()
                except OSError:
                    stored = None
            if stored is None:
                self._s3_error(404, "NoSuchKey", "The specified key does not exist.")
                return
            size = len(stored) + int(conf.get("headSizeDelta", 0))
            self._answer(200, {"Content-Length": str(size), "ETag": '"%s"' % hashlib.md5(stored).hexdigest()},
                         stored if self.command == "GET" else b"")
        else:
            self._s3_error(405, "MethodNotAllowed", "The specified method is not allowed.")

    def _drop(self):
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = _handle


def verify_sigv4(method, target, headers, body, conf):
    """None when the request's AWS Signature V4 is the one botocore makes, else the reason."""
    auth = headers.get("Authorization", "")
    m = re.fullmatch(r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/s3/aws4_request, "
                     r"SignedHeaders=([a-z0-9;-]+), Signature=([0-9a-f]{64})", auth)
    if not m:
        return "no AWS Signature V4 Authorization header"
    if m.group(1) != conf.get("accessKey"):
        return "unknown access key"
    if m.group(3) != conf.get("region", "us-east-1"):
        return "wrong region"
    amz_date = headers.get("X-Amz-Date", "")
    try:
        fixed = datetime.datetime.strptime(amz_date, "%Y%m%dT%H%M%SZ")
    except ValueError:
        return "no x-amz-date"
    signed = {}
    for name in m.group(4).split(";"):
        value = headers.get(name)
        if value is None:
            return "signed header %s missing" % name
        signed[name] = value
    from unittest import mock
    import botocore.auth as A
    from botocore.auth import S3SigV4Auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
    req = AWSRequest(method=method, url="https://%s%s" % (headers.get("Host", ""), target), data=body,
                     headers=signed)
    if hasattr(A, "get_current_datetime"):
        patch = mock.patch.object(A, "get_current_datetime", lambda *a, **k: fixed)
    else:
        fake = mock.Mock(wraps=datetime)
        fake.datetime.utcnow.return_value = fixed
        patch = mock.patch.object(A, "datetime", fake)
    with patch:
        S3SigV4Auth(Credentials(conf.get("accessKey"), conf.get("secretKey")), "s3",
                    conf.get("region", "us-east-1")).add_auth(req)
    if req.headers.get("Authorization") != auth:
        return "The request signature we calculated does not match the signature you provided."
    return None


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context, *args, **kwargs):
        self.context = context
        super().__init__(*args, **kwargs)

    def get_request(self):
        sock, addr = self.socket.accept()
        # The handshake runs in the request's own thread, so a client that refuses our
        # certificate (as it must when it does not trust the test authority) blocks nothing.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr

    def handle_error(self, request, client_address):
        exc = sys.exc_info()[1]
        if isinstance(exc, (ssl.SSLError, ConnectionError, socket.timeout)):
            return
        super().handle_error(request, client_address)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--san", default="DNS:localhost,IP:127.0.0.1")
    p.add_argument("--timeout", type=float, default=120.0)
    a = p.parse_args()

    cert, key = make_certificates(a.dir, a.san)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)

    srv = Server(ctx, ("127.0.0.1", 0), Handler)
    srv.script = Script(os.path.join(a.dir, "script.json"))
    srv.log_path = os.path.join(a.dir, "requests.jsonl")
    srv.log_lock = threading.Lock()
    srv.objects_dir = os.path.join(os.path.abspath(a.dir), "objects")
    open(srv.log_path, "a").close()

    def stop(*_):
        threading.Thread(target=srv.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    timer = threading.Timer(a.timeout, stop)
    timer.daemon = True
    timer.start()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        stop()

    threading.Thread(target=watch_stdin, daemon=True).start()

    sys.stdout.write("PORT %d\nREADY\n" % srv.server_address[1])
    sys.stdout.flush()
    srv.serve_forever(poll_interval=0.1)
    srv.server_close()


if __name__ == "__main__":
    main()
