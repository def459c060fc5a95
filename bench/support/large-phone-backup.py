#!/usr/bin/env python3
"""Writes a plain phone backup of a large phone's shape into a folder, as the phone lays one
out: Info.plist, Manifest.plist, Status.plist, a Manifest.db whose Files table lists every
file, and the stored files (empty) at <folder>/<first two of id>/<id>.

    large-phone-backup.py FOLDER [files, default 300000] [domains, default 1562]
                          [camera-roll photos, default 100000]

The domains are a phone's usual few (home, camera roll, media, ...) and a long tail of app,
app-group, extension and system-container domains; the camera roll holds the photos in
folders of a thousand, as the phone numbers them, beside the Photos library's own files. A few
small databases of the kinds the phone screen reads (messages, calls, contacts) make its cards
reach their verdicts. Used by the benches; nothing here is a test fixture of its own.
"""

import datetime
import hashlib
import os
import plistlib
import sqlite3
import sys


def file_id(domain, path):
    return hashlib.sha1(f"{domain}-{path}".encode()).hexdigest()


def domains_of(count):
    base = ["HomeDomain", "CameraRollDomain", "MediaDomain", "KeychainDomain",
            "RootDomain", "WirelessDomain", "ManagedPreferencesDomain", "SystemPreferencesDomain",
            "DatabaseDomain", "HealthDomain", "KeyboardDomain", "MobileDeviceDomain"]
    tail = count - len(base)
    apps = tail * 2 // 3
    groups = tail // 6
    plugins = tail // 8
    system = tail - apps - groups - plugins
    names = list(base)
    names += [f"AppDomain-com.example.app{i:04d}" for i in range(apps)]
    names += [f"AppDomainGroup-group.com.example.app{i:04d}" for i in range(groups)]
    names += [f"AppDomainPlugin-com.example.app{i:04d}.extension" for i in range(plugins)]
    names += [f"SysContainerDomain-com.apple.service{i:03d}" for i in range(system)]
    return names


def small_database(sql):
    db = sqlite3.connect(":memory:")
    db.executescript(sql)
    data = db.serialize()
    db.close()
    return data


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 300_000
    domain_count = int(sys.argv[3]) if len(sys.argv) > 3 else 1562
    photos = int(sys.argv[4]) if len(sys.argv) > 4 else 100_000
    os.makedirs(folder, exist_ok=True)

    contents = {
        ("HomeDomain", "Library/SMS/sms.db"): small_database(
            "CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
            "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, is_from_me INTEGER,"
            " text TEXT, handle_id INTEGER);"
            "INSERT INTO handle VALUES (1, '+15550199');"
            "INSERT INTO message VALUES (1, 725857445, 0, 'See you at the harbour', 1);"),
        ("HomeDomain", "Library/CallHistoryDB/CallHistory.storedata"): small_database(
            "CREATE TABLE ZCALLRECORD(Z_PK INTEGER PRIMARY KEY, ZDATE REAL, ZDURATION REAL,"
            " ZORIGINATED INTEGER, ZADDRESS TEXT, ZSERVICE_PROVIDER TEXT);"
            "INSERT INTO ZCALLRECORD VALUES (1, 725857445, 61, 1, '+15550199',"
            " 'com.apple.Telephony');"),
        ("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"): small_database(
            "CREATE TABLE ABPerson(ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT,"
            " Organization TEXT);"
            "INSERT INTO ABPerson VALUES (1, 'Alex', 'Doe', NULL);"),
    }

    rows = []
    for (domain, path) in contents:
        rows.append((domain, path))
    # The camera roll: photos in folders of a thousand, with the library's own files beside.
    for i in range(photos):
        rows.append(("CameraRollDomain",
                     f"Media/DCIM/{100 + i // 1000}APPLE/IMG_{i % 10000:04d}.JPG"))
    rows.append(("CameraRollDomain", "Media/PhotoData/Photos.sqlite"))
    names = domains_of(domain_count)
    # Every domain holds files; the rest spread over them, the first few the largest, as on a
    # real phone.
    rest = total - len(rows)
    for i in range(rest):
        if i < len(names):
            domain = names[i]
        elif i % 3 == 0:
            domain = names[i % 12]
        else:
            domain = names[i % len(names)]
        rows.append((domain, f"Library/Caches/folder{i % 97}/file{i}.dat"))

    manifest = os.path.join(folder, "Manifest.db")
    if os.path.exists(manifest):
        os.remove(manifest)
    db = sqlite3.connect(manifest)
    db.executescript(
        "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT,"
        " flags INTEGER, file BLOB);"
        "CREATE INDEX FilesDomainIdx ON Files(domain);"
        "CREATE INDEX FilesRelativePathIdx ON Files(relativePath);"
        "CREATE INDEX FilesFlagsIdx ON Files(flags);"
        "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);")
    made = set()
    with db:
        for domain, path in rows:
            fid = file_id(domain, path)
            db.execute("INSERT OR IGNORE INTO Files VALUES (?, ?, ?, 1, zeroblob(400))",
                       (fid, domain, path))
            sub = os.path.join(folder, fid[:2])
            if fid[:2] not in made:
                os.makedirs(sub, exist_ok=True)
                made.add(fid[:2])
            with open(os.path.join(sub, fid), "wb") as stored:
                stored.write(contents.get((domain, path), b""))
    db.close()

    # Naive: plistlib writes it as UTC.
    now = datetime.datetime(2025, 12, 1, 12, 0)
    apps = [n[len("AppDomain-"):] for n in names if n.startswith("AppDomain-")]
    with open(os.path.join(folder, "Info.plist"), "wb") as f:
        plistlib.dump({
            "Device Name": "Bench iPhone", "Display Name": "Bench iPhone",
            "Product Name": "iPhone 15 Pro", "Product Type": "iPhone16,1",
            "Product Version": "17.4", "Build Version": "21E219",
            "Last Backup Date": now, "Installed Applications": apps,
        }, f)
    with open(os.path.join(folder, "Manifest.plist"), "wb") as f:
        plistlib.dump({
            "IsEncrypted": False, "Version": "10.0", "Date": now,
            "Applications": {a: {"CFBundleIdentifier": a} for a in apps},
        }, f, fmt=plistlib.FMT_BINARY)
    with open(os.path.join(folder, "Status.plist"), "wb") as f:
        plistlib.dump({
            "IsFullBackup": True, "Version": "3.3", "BackupState": "new", "Date": now,
            "SnapshotState": "finished", "UUID": "8F8B1C2E-BENCH",
        }, f, fmt=plistlib.FMT_BINARY)
    print(f"{len(rows)} files in {len(set(d for d, _ in rows))} domains, {photos} camera-roll "
          f"photos")


if __name__ == "__main__":
    main()
