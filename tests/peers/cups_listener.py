#!/usr/bin/env python3
# A raw print port (the AppSocket / "port 9100" protocol): every connection carries one
# job; its bytes are kept as DIR/job-N.bin, written under a temporary name and renamed
# when the sender closes, so a reader never sees half a job.
import os
import socket
import sys


def main():
    host, port, directory = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(directory, exist_ok=True)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, port))
    server.listen(8)
    count = 0
    while True:
        conn, _ = server.accept()
        conn.settimeout(60)
        count += 1
        part = os.path.join(directory, ".job-%d.part" % count)
        with open(part, "wb") as out:
            try:
                while True:
                    data = conn.recv(65536)
                    if not data:
                        break
                    out.write(data)
            except OSError:
                pass
        conn.close()
        if os.path.getsize(part) == 0:  # a port probe, not a job
            os.remove(part)
            count -= 1
            continue
        os.rename(part, os.path.join(directory, "job-%d.bin" % count))


if __name__ == "__main__":
    main()
