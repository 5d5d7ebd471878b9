#!/usr/bin/python3
"""A time-stamping authority (RFC 3161) for one signing run, on the loopback only: a key and a
certificate for time-stamping issued by the given CA, and OpenSSL's `ts -reply` answering each
request that arrives over HTTP, as a public time-stamping service does.

    throw_away_timestamp_authority.py FOLDER CA_CERT CA_KEY

Makes its key, certificate and serial file in FOLDER, prints the service's URL on one line once
it listens, and serves until it is terminated.
"""

import http.server
import subprocess
import sys
import tempfile
from pathlib import Path

CONFIG = """\
[tsa]
default_tsa = throw_away
[throw_away]
dir = {folder}
serial = $dir/serial
signer_cert = $dir/tsa.pem
certs = $dir/ca.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.311.3.2.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def run(*command):
    subprocess.run(command, check=True, capture_output=True)


def make_authority(folder, ca_cert, ca_key):
    """The authority's key and certificate (critical timeStamping, as RFC 3161 asks), its CA
    beside them, and the configuration of `openssl ts -reply`."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "ca.pem").write_bytes(Path(ca_cert).read_bytes())
    run("openssl", "req", "-newkey", "rsa:3072", "-nodes",
        "-subj", "/CN=graylevel throw-away time-stamping authority",
        "-keyout", str(folder / "tsa.key"), "-out", str(folder / "tsa.csr"))
    (folder / "tsa.ext").write_text("basicConstraints=CA:FALSE\n"
                                    "keyUsage=critical,digitalSignature\n"
                                    "extendedKeyUsage=critical,timeStamping\n")
    run("openssl", "x509", "-req", "-days", "1", "-in", str(folder / "tsa.csr"),
        "-CA", str(ca_cert), "-CAkey", str(ca_key), "-CAcreateserial",
        "-CAserial", str(folder / "ca.srl"), "-extfile", str(folder / "tsa.ext"),
        "-out", str(folder / "tsa.pem"))
    (folder / "serial").write_text("01\n")
    config = folder / "tsa.cnf"
    config.write_text(CONFIG.format(folder=folder))
    return config


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    config = None

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        if not 0 < length <= 64 * 1024:
            self.send_error(400, "a time-stamp request of 1 byte to 64 KiB is expected")
            return
        with tempfile.TemporaryDirectory() as scratch:
            query = Path(scratch) / "query.tsq"
            reply = Path(scratch) / "reply.tsr"
            query.write_bytes(self.rfile.read(length))
            answered = subprocess.run(
                ["openssl", "ts", "-reply", "-config", str(self.config),
                 "-queryfile", str(query), "-out", str(reply)], capture_output=True)
            if answered.returncode != 0:
                self.send_error(400, answered.stderr.decode(errors="replace")[:200])
                return
            body = reply.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    folder, ca_cert, ca_key = (Path(argument).resolve() for argument in sys.argv[1:4])
    TimestampHandler.config = make_authority(folder, ca_cert, ca_key)
    server = http.server.HTTPServer(("127.0.0.1", 0), TimestampHandler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
