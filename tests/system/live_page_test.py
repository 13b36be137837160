#!/usr/bin/env python3
"""The live page in a real browser: Vorrandale under Wine with an ffmpeg camera,
a dead one and two without a source serves its shipped Webserver/index.html
behind a login; headless Chromium opens it with the login in the address on
a desktop twice, the grid picture differing between the screenshots, and on a
phone, one column of cells labelled with names and states. The streams and
the $CAMERAS answer are checked byte-wise too. Started again serving HTTPS
with the certificate it makes, the page's pictures move in Chromium trusting
that certificate's key."""
import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from systest import Checks, Program, WindowTool, arguments, free_port, mjpeg_camera, wait_for, wine_path
from vorrandale_test import config_bytes, extension_bytes, put_int, put_text

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--hide-scrollbars"]


LOGIN = b"Authorization: Basic " + base64.b64encode(b"admin:s3cret") + b"\r\n"


def http(port, path, timeout=10):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(b"GET /" + path + b" HTTP/1.0\r\n" + LOGIN + b"\r\n")
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk


def stream_parts(port, path, count, timeout=20):
    """The header block and the first `count` parts of a live stream."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(b"GET /" + path + b" HTTP/1.0\r\n" + LOGIN + b"\r\n")
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(65536)
        header, _, data = data.partition(b"\r\n\r\n")
        parts = []
        while len(parts) < count:
            match = re.match(rb"--vorrandale-live-5f3c1a\r\nContent-Type: image/jpeg\r\nContent-Length: (\d+)\r\n\r\n",
                             data)
            if match and len(data) >= match.end() + int(match.group(1)) + 2:
                end = match.end() + int(match.group(1))
                parts.append(data[match.end():end] if data[end:end + 2] == b"\r\n" else b"bad ending")
                data = data[end + 2:]
                continue
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        return header, parts


def probe(jpeg, folder, name):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(jpeg)
    return subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height",
                           "-of", "csv=p=0", path], capture_output=True, text=True, timeout=30).stdout.strip()


def chromium(url, profile, size, *what):
    shutil.rmtree(profile, ignore_errors=True)
    os.makedirs(profile)
    return subprocess.run(["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", f"--window-size={size}",
                           "--virtual-time-budget=5000", *what, url],
                          capture_output=True, text=True, timeout=90).stdout


def screenshot(url, path, profile, size="1024,700", *flags):
    chromium(url, profile, size, f"--screenshot={path}", *flags)
    return os.path.exists(path)


def grid_pixels(path):
    """The screenshot's pixels as raw RGB, and how many colours they hold."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, timeout=60).stdout
    colours = subprocess.run(["identify", "-format", "%k", path], capture_output=True, text=True, timeout=60)
    return raw, int(colours.stdout or 0)


def spki_digest(certificate):
    """Base64 of the SHA-256 of the certificate's key, as Chromium trusts it."""
    return subprocess.run(f"openssl x509 -in '{certificate}' -noout -pubkey | openssl pkey -pubin -outform DER | "
                          "openssl dgst -sha256 -binary | base64", shell=True, capture_output=True, text=True,
                          timeout=30).stdout.strip()


def moving_pictures(check, url, profile, artifacts, name, *flags):
    """Two screenshots of the page a second apart: the cameras shown, the grid changed."""
    first, second = (os.path.join(artifacts, f"{name}_{n}.png") for n in (1, 2))
    for path in (first, second):
        if os.path.exists(path):
            os.remove(path)
    shot1 = screenshot(url, first, profile, "1024,700", *flags)
    time.sleep(1)
    shot2 = screenshot(url, second, profile, "1024,700", *flags)
    check(shot1 and shot2, f"Chromium took both screenshots ({first}, {second})")
    if shot1 and shot2:
        pixels1, colours1 = grid_pixels(first)
        pixels2, colours2 = grid_pixels(second)
        check(colours1 > 200 and colours2 > 200, f"the page shows the cameras ({colours1}, {colours2} colours)")
        differing = sum(a != b for a, b in zip(pixels1, pixels2))
        check(len(pixels1) == len(pixels2) and differing > 1000,
              f"the grid changed between the screenshots ({differing} bytes differ)")


def main():
    args = arguments("wine", "exe", "tool", "webfolder", "artifacts")
    check = Checks("live_page_system")

    os.makedirs(args.artifacts, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="vorrandale_live_")
    camera_port, web_port = free_port(), free_port()
    exe = os.path.join(folder, "Vorrandale.exe")
    shutil.copy(args.exe, exe)
    shutil.copytree(args.webfolder, os.path.join(folder, "Webserver"))
    config = bytearray(config_bytes(web_port, f"http://127.0.0.1:{camera_port}/camera.mjpg",
                                    wine_path(os.path.join(folder, "rec", "camera1.mjpg"))))
    dead = 560 + 1989  # camera 2: a camera whose address answers nothing
    put_int(config, dead + 732, 1)
    put_text(config, dead + 748, 260, f"http://127.0.0.1:{free_port()}/camera.mjpg")
    put_int(config, dead + 1008, 1)
    put_int(config, dead + 1012, 1)
    with open(os.path.join(folder, "Vorrandale.cfg"), "wb") as f:
        f.write(config + extension_bytes(["Door"]))
    camera = mjpeg_camera("testsrc2=size=640x480:rate=10", f"http://127.0.0.1:{camera_port}/camera.mjpg")
    program = None
    try:
        time.sleep(1)
        program = Program(args.wine, exe, cwd=folder)

        def camera_live():
            try:
                return http(web_port, b"$CAM1", 5)[:15] == b"HTTP/1.0 200 OK" and \
                    b"image/jpeg" in http(web_port, b"$CAM1", 5)[:200]
            except OSError:
                return False
        check(wait_for(camera_live, 60), "the program serves the camera's picture")

        page = http(web_port, b"")
        check(page.startswith(b"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n") and
              b"$GRID" in page and b"$STREAM" in page and b"$COUNT" in page, "/ is the shipped live page")

        header, parts = stream_parts(web_port, b"$STREAM1", 3)
        check(header == b"HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\n"
                        b"Content-Type: multipart/x-mixed-replace; boundary=vorrandale-live-5f3c1a",
              f"$STREAM1 is a multipart stream ({header!r})")
        shapes = [probe(part, folder, f"part{i}.jpg") for i, part in enumerate(parts)]
        check(len(parts) == 3 and all(s == "mjpeg,640,480" for s in shapes) and len(set(parts)) == 3,
              f"$STREAM1 sends whole, new 640x480 JPEGs ({shapes})")
        header, parts = stream_parts(web_port, b"$GRID", 2)
        shapes = [probe(part, folder, f"grid{i}.jpg") for i, part in enumerate(parts)]
        check(len(parts) == 2 and all(s.startswith("mjpeg,1282,") for s in shapes),
              f"$GRID sends pictures of the 2 x 2 grid, 1280 + 2 columns wide ({shapes})")

        code, _, cameras = http(web_port, b"$CAMERAS").partition(b"\r\n\r\n")
        answer = json.loads(cameras or b"{}")
        states = [(c["name"], c["state"]) for c in answer.get("cameras", [])]
        check(code.startswith(b"HTTP/1.0 200 OK\r\nContent-Type: application/json") and
              states == [("Door", "live"), ("Camera 2", "connecting"), ("Camera 3", "none"), ("Camera 4", "none")] and
              answer.get("columns") == 2 and answer.get("gap") == 4, f"$CAMERAS names each camera's state ({states})")

        # The login in the address, as a phone user types it.
        url = f"http://admin:s3cret@127.0.0.1:{web_port}/"
        profile = os.path.join(folder, "chromium")
        phone = chromium(url, profile, "390,844", "--dump-dom")
        desktop = chromium(url, profile, "1024,700", "--dump-dom")
        labels = re.findall(r"<figcaption>([^<]*)</figcaption>", phone)
        check(re.search(r"grid-template-columns: repeat\(1,", phone) is not None and
              re.search(r"grid-template-columns: repeat\(2,", desktop) is not None,
              "one column of cells on a phone, the program's two on a desktop")
        check(len(labels) == 4 and labels[0] == "Door" and labels[1].startswith("Camera 2 \u2013 ") and
              len(labels[1]) > len("Camera 2 \u2013 ") and labels[2] == "Camera 3 \u2013 No source",
              f"the cells carry names and states ({labels})")
        narrow = os.path.join(args.artifacts, "live_page_phone.png")
        if os.path.exists(narrow):
            os.remove(narrow)
        if check(screenshot(url, narrow, profile, "390,844"), f"Chromium took the phone's screenshot ({narrow})"):
            check(grid_pixels(narrow)[1] > 200, "the phone's page shows the live camera")
        moving_pictures(check, url, profile, args.artifacts, "live_page")
        # Ended by Exit as in the other tests; a kill is the last resort.
        WindowTool(args.wine, args.tool)("command", "168")
        check(program.wait(60) == 0, "Exit ends the program")

        # The camera served its one client, the first run.
        camera.kill()
        camera.wait()
        camera = mjpeg_camera("testsrc2=size=640x480:rate=10", f"http://127.0.0.1:{camera_port}/camera.mjpg")
        with open(os.path.join(folder, "Vorrandale.cfg"), "wb") as f:
            # Version 3 without its program block: the defaults, HTTPS with the certificate the program makes.
            f.write(config + extension_bytes(["Door"], version=3))
        program = Program(args.wine, exe, cwd=folder)
        certificate = os.path.join(folder, "Vorrandale-certificate.pem")
        camera_live_secure = lambda: os.path.exists(certificate) and subprocess.run(
            ["curl", "-s", "-m", "5", "-u", "admin:s3cret", "--cacert", certificate, "-o", os.devnull,
             "-w", "%{content_type}", f"https://127.0.0.1:{web_port}/$CAM1"], capture_output=True,
            timeout=10).stdout == b"image/jpeg"
        check(wait_for(camera_live_secure, 60), "started again, the program serves the camera over HTTPS")
        moving_pictures(check, f"https://admin:s3cret@127.0.0.1:{web_port}/", profile, args.artifacts,
                        "live_page_https", f"--ignore-certificate-errors-spki-list={spki_digest(certificate)}")
        WindowTool(args.wine, args.tool)("command", "168")
        check(program.wait(60) == 0, "Exit ends the program serving HTTPS")
    finally:
        if program:
            program.end()
        camera.kill()
        camera.wait()
        shutil.rmtree(folder, ignore_errors=True)
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
