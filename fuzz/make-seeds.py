#!/usr/bin/env python3
"""Writes the seed corpora of fuzz/corpus/ from the game's own files and formats.

Run from the repository root; needs the openssl tool (AES for the archive seeds). The seeds are
committed, so this only needs running again when a format changes.
"""
import hashlib, hmac, io, json, os, pathlib, shutil, subprocess, zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
PASSWORD = b"fuzz-password"  # the archive target's password
ENC_SALT, MAC_SALT, IV = bytes(range(1, 9)), bytes(range(9, 17)), bytes(16)
STAMP = (2026, 1, 1, 0, 0, 0)


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as z:
        for name, data in entries:
            if isinstance(name, zipfile.ZipInfo):  # a prepared entry (a link and its target)
                z.writestr(name, data)
            elif data is None:
                z.writestr(zipfile.ZipInfo(name, STAMP), b"")
            else:
                info = zipfile.ZipInfo(name, STAMP)  # a fixed time keeps the seeds the same on every run
                info.compress_type = compression
                z.writestr(info, data)
    return buffer.getvalue()


def symlink_entry(name, target):
    info = zipfile.ZipInfo(name, STAMP)
    info.create_system = 3
    info.external_attr = (0o120777 << 16)
    return info, target


def seal(plain):
    """An archive as ArchiveCrypto writes it (docs/archive-format.md), with the target's fixed salts."""
    enc_key = hashlib.pbkdf2_hmac("sha1", PASSWORD, ENC_SALT, 10000, 32)
    mac_key = hashlib.pbkdf2_hmac("sha1", PASSWORD, MAC_SALT, 10000, 32)
    cipher = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", enc_key.hex(), "-iv", IV.hex()],
                            input=plain, capture_output=True, check=True).stdout
    body = bytes([3, 1]) + ENC_SALT + MAC_SALT + IV + cipher
    return body + hmac.new(mac_key, body, hashlib.sha256).digest()


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    levels = sorted((ROOT / "assets" / "levels").glob("*.json"))

    # Level loader: the shipped levels as they are, plus the smallest document it accepts.
    for path in levels:
        put("level_loader", path.name, path.read_bytes())
    put("level_loader", "minimal.json", '{"format":"shelfwise-level","version":1,"frames":[]}')
    # A generated level's winning line: frame moves, a bucket move, numbers at the level's edges.
    put("level_loader", "with-proof.json", json.dumps({
        "format": "shelfwise-level", "version": 1, "LevelData": {"Level_Complete_Time_Second": 40},
        "frames": [{"position": [-1.4, 1], "layers": [["apple", "apple", None]]},
                   {"position": [1.4, 1], "layers": [["pear", "pear", None]]}],
        "buckets": [{"position": [0, -2], "items": ["pear", "apple"]}],
        "proof": [[0, 1, 2], [0, 0, 2]]}))

    # Zip reader: a level archive's zip (top folder, v1/, the bundle), a stored entry, an empty zip,
    # and the unsafe entries extraction must refuse.
    level1 = levels[0].read_bytes()
    bundle = zip_bytes([("Level 1.json", json.dumps(
        {"name": "Level 1", "components": {"LevelData": json.loads(level1)}}))])
    level_zip = zip_bytes([("Level 1/", None), ("Level 1/v1/", None), ("Level 1/v1/Level 1.bundle", bundle)])
    put("zip_reader", "level-archive.zip", level_zip)
    put("zip_reader", "bundle.zip", bundle)
    put("zip_reader", "stored.zip", zip_bytes([("pack_1/v1/pack_1.json", '{"name":"pack_1"}')],
                                              zipfile.ZIP_STORED))
    put("zip_reader", "empty.zip", zip_bytes([]))
    put("zip_reader", "dotdot.zip", zip_bytes([("Level 2/../../escape.txt", "x")]))
    put("zip_reader", "absolute.zip", zip_bytes([("/tmp/escape.txt", "x")]))
    put("zip_reader", "symlink.zip", zip_bytes([symlink_entry("Level 3/link", "/etc")]))

    # Archive: byte 0 picks the mode (0 whole file, 1 ciphertext to seal, 2 plaintext to encrypt).
    put("archive", "level-archive", b"\0" + seal(level_zip))
    put("archive", "empty-archive", b"\0" + seal(b""))
    put("archive", "wrong-version", b"\0" + bytes([2]) + seal(b"")[1:])
    put("archive", "short", b"\0" + seal(b"")[:40])
    put("archive", "ciphertext", b"\1" + seal(bundle)[34:-32])
    put("archive", "plaintext-zip", b"\2" + bundle)

    # JSON records: the server's answers, as shelfwise-server writes them.
    user = {"game_id": 1, "name": "Ada", "profile_id": "3", "age": 30, "sex": "f", "country": "Norway",
            "country_code": "NO", "user_type": "guest", "user_unique_id": 100042,
            "updated_at": "2026-01-01T00:00:00Z", "created_at": "2026-01-01T00:00:00Z", "id": 7}
    answers = {
        "register": {"status": True, "message": "User registered", "user": user, "token": "ab" * 32},
        "level": {"status": True, "data": {"id": 3, "game_id": 1, "variant_id": 0, "level_from": 3, "level_to": 3,
                                           "version_id": 1, "asset_bundle": "http://127.0.0.1:8080/files/Level%203.archive",
                                           "bundle_info": "Level 3", "description": "Level 3", "bundle_version": "2",
                                           "get_version_details": {"version_number": "2"}}},
        "level-missing": {"status": True, "data": {"id": 9, "asset_bundle": None, "get_version_details":
                                                   {"version_number": None}}},
        "resources": {"status": True, "data": [{"id": 1, "name": "Object_Pack", "description": "Item packs",
                                                "game_resources": [{"id": 1, "game_id": 1, "category_id": 1,
                                                                    "resource_file": "http://127.0.0.1:8080/files/pack_1.archive",
                                                                    "thumbnail": None, "description": "pack_1",
                                                                    "minimum_supported_version_id": 1,
                                                                    "deleted_at": None, "created_at": "2026-01-01T00:00:00Z",
                                                                    "updated_at": "2026-01-01T00:00:00Z"}]}]},
        "version": {"status": True, "data": {"id": 1, "game_id": 1, "version_number": "1.2.0", "status": "active",
                                             "version_detail": ""}},
        "geo": {"country_name": "Unknown", "country_code": "ZZ"},
        "unauthenticated": {"status": False, "message": "Unauthenticated."},
    }
    for name, answer in answers.items():
        put("json_records", name + ".json", json.dumps(answer))

    # Server requests: one per route, as the game's client sends them.
    def request(method, path, body=None, token=True):
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        if token:
            head += "Authorization: Bearer " + ("@TOKEN@" if token is True else token) + "\r\n"
        if body is not None:
            text = body if isinstance(body, str) else json.dumps(body)
            return head + f"Content-Type: application/json\r\nContent-Length: {len(text.encode())}\r\n\r\n" + text
        return head + "\r\n"

    wrapper = json.dumps({"data": json.dumps({"uuid": "u-1", "level": 3}), "clientSendTime": 1700000000,
                          "event": "q_sdk_level_start", "packageName": "com.example.shelfwise", "platform": "linux"})
    requests = {
        "register": request("POST", "/api/v1/users/register", {"game_id": 1, "name": "Ada", "age": 30}, False),
        "update": request("POST", "/api/v1/users/update", {"user_id": 1, "name": "Bea", "profile_id": 2}),
        "levels": request("POST", "/api/v1/levels", {"game_id": 1, "level_no": 1, "variant_id": 0}),
        "resources": request("GET", "/api/v1/resources/1"),
        "version": request("GET", "/api/v1/version/1"),
        "file": request("GET", "/files/Level%201.bytes", token=False),
        "file-head": request("HEAD", "/files/Level%201.bytes", token=False),
        "event": request("POST", "/event-log-v2", wrapper, False),
        "batch": request("POST", "/batch/event-log-v2", [wrapper, "not json"], False),
        "experiments": request("POST", "/kapigateway/abtestingservice/sdk-request/get-config",
                               {"packageName": "com.example.shelfwise", "properties": {"level": 3}}, False),
        "geo": request("GET", "/geo", token=False),
        "remote-config": request("GET", "/remote-config", token=False),
        "stats": request("GET", "/admin/stats", token="fuzz-admin-token"),
        "unauthenticated": request("POST", "/api/v1/levels", {"level_no": 1}, False),
    }
    # NUL bytes and keys given twice: a NUL outside a string must not end the text, and a record
    # whose key comes twice is refused (the check and the store would read different values).
    nul_auth = request("POST", "/api/v1/levels", {"level_no": 1}, "@TOKEN@\0junk")
    requests["token-nul"] = nul_auth
    requests["event-nul"] = request("POST", "/event-log-v2", wrapper + "\0junk", False)
    requests["register-twice"] = request("POST", "/api/v1/users/register",
                                         '{"game_id":1,"name":"Ada","name":"Bea"}', False)
    for name, text in requests.items():
        put("server_request", name + ".http", text)
    put("json_records", "register-nul.json", json.dumps(answers["register"]) + "\0{{{{")
    put("json_records", "geo-twice.json", '{"country_name":"Unknown","country_code":"ZZ","country_code":"NO"}')
    put("level_loader", "minimal-nul.json", '{"format":"shelfwise-level","version":1,"frames":[]}\0{{{{ not json')
    put("level_loader", "minimal-twice.json", '{"format":"shelfwise-level","version":1,"version":2,"frames":[]}')

    # Warehouse batches: wrappers of records of several kinds as the SDK writes them.
    common = {"uuid": "3f2b8c1e-8a4b-4c5d-9e6f-0a1b2c3d4e5f", "appVersion$": "0.1.0",
              "abTestingValue$": "LevelCompleteVariant:2", "abTestingVariable$": "panel",
              "accountId$$": "0b7c2d9e-1f3a-4b5c-8d6e-7f8091a2b3c4", "installVersion$": "0.1.0",
              "installDay$": "2026-12-23", "retentionDay$": 0, "deviceId": "d1", "gameId": "com.shelfwise.game",
              "gameName": "Shelfwise", "platform": "android", "level": 3, "sdkVersion": "2.3.0",
              "clientCreateDate": 1798054933907, "inAppCount": 0, "adCount": 0, "apiId": 0, "advertisingId": "",
              "idFv": "m", "deviceOs": "Linux 6", "deviceName": "host", "deviceModel": "x86_64",
              "screenWidth": 1080, "screenHeight": 1920, "screenDpi": 96.0, "deviceGpu": "g", "deviceCpu": "c",
              "language": "English"}
    common.update({f"attributionA{i}": None for i in range(1, 17)})
    common.update({f"attributionB{i}": None for i in range(1, 10)})
    kinds = {
        "q_sdk_level_data": {"currentLevel$": 3, "difficulty$": "normal", "status$": 1, "duration": 12,
                             "wave": None, "failCount": 0, "playCount": 1},
        "q_sdk_session_data": {"gameMode$": "CORE_GAMEPLAY", "sessionId": 1, "sessionTime": 80, "currentLevel": 2,
                               "modeTotalTime": 80},
        "q_sdk_funnel_data": {"funnelName$": "Level_Funnel", "funnelDay$": "2026-12-23", "priority$": 0,
                              "action": "LVL_1_TO_5", "currentLevel": 0},
        "q_sdk_ads_data": {"type$": 2, "adWhere$": "Revive", "currentLevel": 3, "adPrecision": "estimated",
                           "adCountry": "US", "adNetwork": "n", "adMediation": "dm", "adRev": 0.012,
                           "typeCount": 1, "adLtv": 0.2},
    }

    def record_wrapper(event, data_text=None):
        data = data_text if data_text is not None else json.dumps({**common, **kinds[event]}, separators=(",", ":"))
        return json.dumps({"data": data, "clientSendTime": common["clientCreateDate"], "event": event,
                           "packageName": common["gameId"], "platform": common["platform"]}, separators=(",", ":"))

    level = record_wrapper("q_sdk_level_data")
    level_text = json.loads(level)["data"]
    put("event_batch", "single.json", level)
    put("event_batch", "batch.json", json.dumps([record_wrapper(k) for k in kinds]))
    put("event_batch", "mixed.json", json.dumps([level, "{}", 7, "[[1]]"]))
    put("event_batch", "data-nul.json", json.dumps([record_wrapper("q_sdk_level_data", level_text + "\0junk")]))
    put("event_batch", "data-twice.json",
        json.dumps([record_wrapper("q_sdk_level_data", level_text[:-1] + ',"duration":99}')]))
    put("event_batch", "wrapper-twice.json", json.dumps([level[:-1] + ',"platform":"other"}']))
    put("event_batch", "batch-nul.json", json.dumps([level]) + "\0[1]")

    # Experiment answers.
    put("experiment_answer", "answer.json", json.dumps(
        {"runningAbTesting": "panel", "abTestingFields": ["LevelCompleteVariant"], "campaignMeta": {"spring": True},
         "configs": {"LevelCompleteVariant": 2, "f_core_popupUpdate_minVersion_android": "1.5",
                     "qCoreAnalyticActionLogEnable": "true"}}))
    put("experiment_answer", "empty.json", "{}")
    put("experiment_answer", "nulls.json", '{"runningAbTesting":null,"abTestingFields":null,"configs":{"a":[1,{"b":null}]}}')
    put("experiment_answer", "answer-nul.json", '{"configs":{"LevelCompleteVariant":2}}\0{"configs":{}}')
    put("experiment_answer", "configs-twice.json", '{"configs":{"LevelCompleteVariant":2,"LevelCompleteVariant":1}}')

    # Requests to the game's own backend, as the client hands them to the in-process transport: a line
    # "METHOD URL", header lines, a blank line and the body.
    origin = "http://embedded.invalid"

    def local(method, path, body=None, token=True, headers=()):
        lines = [f"{method} {origin}{path}"]
        if token:
            lines.append("Authorization: Bearer @TOKEN@")
        lines += list(headers)
        text = "" if body is None else (body if isinstance(body, str) else json.dumps(body))
        return "\n".join(lines) + "\n\n" + text

    embedded = {
        "geo": local("GET", "/geo", token=False),
        "remote-config": local("GET", "/remote-config", token=False),
        "register": local("POST", "/api/v1/users/register",
                          {"game_id": 1, "name": "Abc", "profile_id": "0", "age": 14, "sex": "Other",
                           "country": "Unknown", "country_code": "ZZ", "user_type": "Guest"}, False,
                          ["Content-Type: application/json"]),
        "levels": local("POST", "/api/v1/levels", {"game_id": 1, "level_no": 1, "variant_id": 0},
                        headers=["Content-Type: application/json"]),
        "resources": local("GET", "/api/v1/resources/1"),
        "version": local("GET", "/api/v1/version/1"),
        "update": local("POST", "/api/v1/users/update", {"user_id": 1, "name": "New"}),
        "file": local("GET", "/files/1_Level%201.archive", token=False),
        "file-head": local("HEAD", "/files/1_pack_1.archive?x=1&y=a+b%26#frag", token=False),
        "file-escape": local("GET", "/files/..%2Fcontent-index.json", token=False),
        "experiments": local("POST", "/kapigateway/abtestingservice/sdk-request/get-config",
                             {"packageName": "com.shelfwise.game", "properties": {}}, False),
        "batch": local("POST", "/batch/event-log-v2", ["{}"], False),
        "admin": local("GET", "/admin/events?event=q_sdk_level_data&after=0&limit=5", token=False,
                       headers=["Authorization: Bearer x"]),
    }
    for name, text in embedded.items():
        put("embedded_request", name + ".req", text)


if __name__ == "__main__":
    main()
