#!/usr/bin/env python3
"""A tiny update server for the end-to-end tests, on 127.0.0.1 only, that stops by itself.

Usage: update_server.py PORT MODE LIFETIME_SECONDS
  MODE "page:<version>"  serves an update page announcing that version
  MODE "silent"          accepts connections and never answers
  MODE "hostile"         serves a page of 700 KB whose version text is a mountain of
                         combining accents and a 100,000-character word
"""
import socket
import sys
import threading
import time

port, mode, lifetime = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
deadline = time.monotonic() + lifetime

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", port))
srv.listen(8)
srv.settimeout(0.2)
print("listening", flush=True)

held = []


def answer(conn):
    conn.settimeout(2)
    try:
        request = b""
        while b"\r\n\r\n" not in request and len(request) < 65536:
            chunk = conn.recv(4096)
            if not chunk:
                return
            request += chunk
        print("request:", request.split(b"\r\n", 1)[0].decode(), flush=True)
        if mode == "hostile":
            version = "v" + "\u0301" * 300000 + ".1.3 " + "W" * 100000
        else:
            version = mode.split(":", 1)[1]
        body = ("<html><body>[tv]%s[tvk] [silk]http://127.0.0.1/download[ksilk]</body></html>" % version).encode()
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
                     b"Connection: close\r\n\r\n" % len(body) + body)
        print("served %d bytes at %.3f" % (len(body), time.time()), flush=True)
    finally:
        conn.close()


while time.monotonic() < deadline:
    try:
        conn, _ = srv.accept()
    except socket.timeout:
        continue
    if mode == "silent":
        held.append(conn)  # keep it open, say nothing
    else:
        threading.Thread(target=answer, args=(conn,), daemon=True).start()

for conn in held:
    conn.close()
srv.close()
