"""A feed server on 127.0.0.1 for the window's update check.

Serves FEED for every GET, writes its port to PORT_FILE once listening, and
appends one line per request to LOG: the path, a tab, the user agent. Ends by
itself after a while so a failed test leaves nothing running.
Usage: update_server.py FEED PORT_FILE LOG
"""
import http.server
import os
import sys
import threading

FEED, PORT_FILE, LOG = sys.argv[1:4]
LIFETIME_SECONDS = 300


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(LOG, "a") as log:
            log.write(f"{self.path}\t{self.headers.get('User-Agent', '')}\n")
        with open(FEED, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(PORT_FILE + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(PORT_FILE + ".tmp", PORT_FILE)
threading.Timer(LIFETIME_SECONDS, server.shutdown).start()
server.serve_forever()
