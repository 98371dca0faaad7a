"""The Kelmora engine's assistant server (MCP over standard input and output).

An AI assistant starts this script with the engine's interpreter, as Kelmora Studio registered
it, and talks JSON-RPC 2.0 to it, one message per line. The tools make images with the local
engine and look at the projects it writes into; everything goes through the engine's HTTP API
on 127.0.0.1 (port KELMORA_ENGINE_PORT, 8765 by default, as the engine's start script uses).

Python's standard library only; nothing is fetched from anywhere but the engine's loopback
address. A failed tool call is answered as a tool result with "isError": true and the engine's
own words, and the server keeps running.
"""

import http.client
import json
import os
import socket
import sys
import threading
import urllib.parse

SERVER_INFO = {"name": "kelmora", "title": "Kelmora Studio", "version": "1.0.0"}
# Newest first: a client asking for one of these gets it back, any other gets the newest.
PROTOCOL_VERSIONS = ("2025-06-18", "2025-03-26", "2024-11-05")

ENGINE_HOST = "127.0.0.1"
DEFAULT_PORT = 8765
DEFAULT_PROJECT = "Genel"
# Quick calls give up after half a minute; an image may take the engine many minutes.
QUICK_TIMEOUT = 30
GENERATE_TIMEOUT = 3600
# Larger messages or replies are refused rather than read into memory.
MAX_MESSAGE = 8 * 1024 * 1024
MAX_REPLY = 16 * 1024 * 1024

PARSE_ERROR = -32700
INVALID_REQUEST = -32600
METHOD_NOT_FOUND = -32601
INVALID_PARAMS = -32602
INTERNAL_ERROR = -32603

INSTRUCTIONS = (
    "Kelmora Studio's local engine. generate_image makes an image into a project and answers "
    "with the file's path; list_projects and list_images show what is already there. The "
    "engine must be running (Kelmora Studio starts it)."
)

TOOLS = [
    {
        "name": "generate_image",
        "title": "Generate an image",
        "description": (
            "Generates an image with the local Kelmora engine and saves it into a project of "
            "Kelmora Studio. Answers with the path of the PNG file it wrote."
        ),
        "inputSchema": {
            "type": "object",
            "properties": {
                "prompt": {"type": "string", "description": "What the image shows."},
                "project": {
                    "type": "string",
                    "description": "Project to save into (default “Genel”).",
                },
                "model": {
                    "type": "string",
                    "description": "Engine model id, such as “z-image-turbo” (default: the "
                    "engine's first model).",
                },
                "width": {
                    "type": "integer",
                    "description": "Width in pixels (default 1024).",
                    "minimum": 16,
                    "maximum": 4096,
                },
                "height": {
                    "type": "integer",
                    "description": "Height in pixels (default 1024).",
                    "minimum": 16,
                    "maximum": 4096,
                },
                "seed": {"type": "integer", "description": "Seed, for a repeatable image."},
                "negative_prompt": {
                    "type": "string",
                    "description": "What the image should not show.",
                },
            },
            "required": ["prompt"],
            "additionalProperties": False,
        },
    },
    {
        "name": "list_projects",
        "title": "List projects",
        "description": "Lists the projects of Kelmora Studio and the folder that holds them.",
        "inputSchema": {"type": "object", "properties": {}, "additionalProperties": False},
    },
    {
        "name": "list_images",
        "title": "List a project's newest images",
        "description": (
            "Lists a project's newest images, newest first, with their file paths and prompts."
        ),
        "inputSchema": {
            "type": "object",
            "properties": {
                "project": {"type": "string", "description": "The project's name."},
                "limit": {
                    "type": "integer",
                    "description": "How many images (1 to 100, default 10).",
                    "minimum": 1,
                    "maximum": 100,
                },
            },
            "required": ["project"],
            "additionalProperties": False,
        },
    },
]


class ToolError(Exception):
    """A tool call that failed; its text is shown to the assistant as it stands."""


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def log(text):
    # Standard error is the assistant's log; standard output carries only messages.
    try:
        sys.stderr.write("kelmora-mcp: %s\n" % text)
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


def engine_port():
    """The engine's port from KELMORA_ENGINE_PORT (empty or unset: 8765), or a ToolError."""
    text = os.environ.get("KELMORA_ENGINE_PORT", "").strip()
    if not text:
        return DEFAULT_PORT
    if text.isascii() and text.isdigit() and 1 <= int(text) <= 65535:
        return int(text)
    raise ToolError(
        "KELMORA_ENGINE_PORT must be a port number from 1 to 65535, not “%s”." % text
    )


def is_bare_name(name):
    """A plain file or folder name that stays inside the folder it is joined to."""
    return (
        isinstance(name, str)
        and name != ""
        and "/" not in name
        and "\\" not in name
        and "\0" not in name
        and ".." not in name
        and name != "."
    )


def inside(root, path):
    """True when `path` (after resolving links) lies inside the folder `root`."""
    real_root = os.path.realpath(root)
    real_path = os.path.realpath(path)
    try:
        return real_path != real_root and os.path.commonpath([real_root, real_path]) == real_root
    except ValueError:
        return False


class Engine:
    """The engine's HTTP API on the loopback address."""

    def __init__(self, port):
        self.port = port

    def request(self, method, path, body=None, timeout=QUICK_TIMEOUT):
        data = None if body is None else json.dumps(body).encode("utf-8")
        # Always named exactly: the engine answers only its own address and JSON bodies.
        headers = {
            "Host": "%s:%d" % (ENGINE_HOST, self.port),
            "Content-Type": "application/json",
            "Accept": "application/json",
        }
        connection = http.client.HTTPConnection(ENGINE_HOST, self.port, timeout=timeout)
        try:
            connection.request(method, path, body=data, headers=headers)
            response = connection.getresponse()
            status = response.status
            raw = response.read(MAX_REPLY + 1)
        except ConnectionRefusedError:
            raise ToolError(
                "The Kelmora engine is not running (nothing answers on %s:%d). Start it from "
                "Kelmora Studio, then try again." % (ENGINE_HOST, self.port)
            ) from None
        except (socket.timeout, TimeoutError):
            raise ToolError("The Kelmora engine did not answer in time.") from None
        except (OSError, http.client.HTTPException) as error:
            raise ToolError("The Kelmora engine could not be reached (%s)." % error) from None
        finally:
            connection.close()

        if len(raw) > MAX_REPLY:
            raise ToolError("The engine's reply is too large to read.")
        try:
            reply = json.loads(raw.decode("utf-8"))
        except ValueError:
            reply = None
        if not 200 <= status < 300:
            raise ToolError(self.detail(reply, status))
        if not isinstance(reply, dict):
            raise ToolError("The engine's reply could not be read.")
        return reply

    @staticmethod
    def detail(reply, status):
        detail = reply.get("detail") if isinstance(reply, dict) else None
        if isinstance(detail, str) and detail.strip():
            return detail
        if detail not in (None, ""):
            return json.dumps(detail, ensure_ascii=False)
        return "Engine error (HTTP %d)." % status

    def get(self, path, query=None):
        if query:
            path += "?" + urllib.parse.urlencode(query)
        return self.request("GET", path)

    def post(self, path, body, timeout=QUICK_TIMEOUT):
        return self.request("POST", path, body, timeout)


class Arguments:
    """A tool's arguments, checked against what the tool takes."""

    def __init__(self, arguments, known):
        if arguments is None:
            arguments = {}
        if not isinstance(arguments, dict):
            raise ToolError("The arguments must be a JSON object.")
        for key in arguments:
            if key not in known:
                takes = ", ".join(known) if known else "no arguments"
                raise ToolError("Unknown argument “%s”; this tool takes %s." % (key, takes))
        self.values = arguments

    def text(self, key, default=None, required=False, empty=False):
        if key not in self.values or self.values[key] is None:
            if required:
                raise ToolError("“%s” is required." % key)
            return default
        value = self.values[key]
        if not isinstance(value, str):
            raise ToolError("“%s” must be text." % key)
        if not empty and not value.strip():
            raise ToolError("“%s” must not be empty." % key)
        return value

    def integer(self, key, default=None, low=None, high=None):
        if key not in self.values or self.values[key] is None:
            return default
        value = self.values[key]
        # Some assistants write 1024 as 1024.0; true and false arrive as bool, which Python
        # would count as a number.
        if isinstance(value, float) and value.is_integer():
            value = int(value)
        if isinstance(value, bool) or not isinstance(value, int):
            raise ToolError("“%s” must be a whole number." % key)
        if (low is not None and value < low) or (high is not None and value > high):
            raise ToolError("“%s” must be from %d to %d." % (key, low, high))
        return value


class Tools:
    def __init__(self, engine_for):
        # The engine is looked up per call, so a bad port setting is a tool error, not a crash.
        self.engine_for = engine_for

    def call(self, name, arguments):
        handler = {
            "generate_image": self.generate_image,
            "list_projects": self.list_projects,
            "list_images": self.list_images,
        }.get(name)
        if handler is None:
            raise RpcError(INVALID_PARAMS, "Unknown tool: %s" % name)
        try:
            text, structured = handler(arguments)
            return {
                "content": [{"type": "text", "text": text}],
                "structuredContent": structured,
                "isError": False,
            }
        except ToolError as error:
            return {"content": [{"type": "text", "text": str(error)}], "isError": True}
        except Exception as error:  # the server outlives any one call
            log("%s failed: %r" % (name, error))
            return {
                "content": [{"type": "text", "text": "%s failed: %s" % (name, error)}],
                "isError": True,
            }

    def projects_root(self, engine):
        reply = engine.get("/api/projects")
        root = reply.get("root")
        if not isinstance(root, str) or not os.path.isabs(root):
            raise ToolError("The engine did not name its projects folder.")
        return root, reply

    def generate_image(self, arguments):
        args = Arguments(
            arguments, ["prompt", "project", "model", "width", "height", "seed", "negative_prompt"]
        )
        prompt = args.text("prompt", required=True)
        project = args.text("project", DEFAULT_PROJECT)
        model = args.text("model")
        width = args.integer("width", 1024)
        height = args.integer("height", 1024)
        seed = args.integer("seed", None, -(2**63), 2**63 - 1)
        negative = args.text("negative_prompt", empty=True)

        engine = self.engine_for()
        if model is None:
            model = self.first_model(engine)
        body = {"prompt": prompt, "model": model, "project": project, "width": width,
                "height": height}
        if seed is not None:
            body["seed"] = seed
        if negative is not None:
            body["negative_prompt"] = negative
        reply = engine.post("/api/generate", body, timeout=GENERATE_TIMEOUT)

        folder, file = self.image_location(engine, reply.get("url"))
        root, _ = self.projects_root(engine)
        path = os.path.join(root, folder, file)
        if not inside(root, path) or not os.path.isfile(path):
            raise ToolError("The engine made the image, but its file was not found in the "
                            "projects folder.")
        used_seed = reply.get("seed")
        text = "Image saved to %s\nProject “%s”, model %s, %d×%d" % (
            path, folder, model, width, height)
        if isinstance(used_seed, int) and not isinstance(used_seed, bool):
            text += ", seed %d" % used_seed
        structured = {"path": path, "project": folder, "file": file, "model": model,
                      "width": width, "height": height, "seed": used_seed}
        return text + ".", structured

    @staticmethod
    def first_model(engine):
        models = engine.get("/api/config").get("models")
        if isinstance(models, list):
            for row in models:
                if isinstance(row, dict) and isinstance(row.get("id"), str) and row["id"]:
                    return row["id"]
        raise ToolError("The engine lists no image model; choose one with “model”.")

    def image_location(self, engine, url):
        """The project folder and file name of the engine's "/api/image/<project>/<file>"."""
        if not isinstance(url, str):
            raise ToolError("The engine's reply names no image.")
        parts = urllib.parse.urlsplit(url)
        if parts.scheme or parts.netloc:
            # Only the engine's own address: the reply names a file, it does not send us away.
            if parts.scheme != "http" or parts.hostname != ENGINE_HOST or parts.port != engine.port:
                raise ToolError("The engine's reply names an image elsewhere.")
        pieces = parts.path.split("/")
        if len(pieces) != 5 or pieces[:3] != ["", "api", "image"]:
            raise ToolError("The engine's reply names no image.")
        folder = urllib.parse.unquote(pieces[3])
        file = urllib.parse.unquote(pieces[4])
        if not is_bare_name(folder) or not is_bare_name(file):
            raise ToolError("The engine's reply names an image outside the projects folder.")
        return folder, file

    def list_projects(self, arguments):
        Arguments(arguments, [])
        root, reply = self.projects_root(self.engine_for())
        names = [n for n in reply.get("projects", []) if isinstance(n, str)]
        lines = ["Projects in %s:" % root] + ["- %s" % n for n in names]
        return "\n".join(lines), {"root": root, "projects": names}

    def list_images(self, arguments):
        args = Arguments(arguments, ["project", "limit"])
        project = args.text("project", required=True)
        limit = args.integer("limit", 10, 1, 100)
        engine = self.engine_for()
        root, _ = self.projects_root(engine)
        reply = engine.get("/api/projects/images", {"project": project, "limit": limit})
        name = reply.get("project") if isinstance(reply.get("project"), str) else project

        images = []
        for row in reply.get("images", []):
            if not isinstance(row, dict) or not isinstance(row.get("path"), str):
                continue
            # Only files of the projects folder are ever named to the assistant.
            if not inside(root, row["path"]) or not os.path.isfile(row["path"]):
                continue
            images.append({
                "path": row["path"],
                "prompt": row.get("prompt"),
                "model": row.get("model"),
                "width": row.get("width"),
                "height": row.get("height"),
                "seed": row.get("seed"),
                "created_at": row.get("created_at"),
            })
        if not images:
            text = "No images in “%s” yet." % name
        else:
            lines = ["Newest images in “%s”:" % name]
            for number, image in enumerate(images, 1):
                lines.append("%d. %s" % (number, image["path"]))
                lines.append("   “%s” · %s · %s×%s · %s" % (
                    image["prompt"], image["model"], image["width"], image["height"],
                    image["created_at"]))
            text = "\n".join(lines)
        return text, {"project": name, "images": images}


class Server:
    def __init__(self, stdin, stdout):
        self.stdin = stdin
        self.stdout = stdout
        self.write_lock = threading.Lock()
        self.tools = Tools(lambda: Engine(engine_port()))
        self.workers = []

    @staticmethod
    def encode(message):
        try:
            return json.dumps(message, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        except UnicodeEncodeError:
            # A lone surrogate (an id or a name the client wrote as "\ud800") has no UTF-8 form;
            # escaped, it goes back exactly as it came.
            return json.dumps(message, ensure_ascii=True, separators=(",", ":")).encode("ascii")

    def send(self, message):
        try:
            data = self.encode(message)
        except (ValueError, TypeError, RecursionError) as error:
            log("cannot write a reply: %r" % error)
            data = self.encode(self.error(None, INTERNAL_ERROR, "Internal error"))
        with self.write_lock:
            try:
                self.stdout.write(data + b"\n")
                self.stdout.flush()
            except (BrokenPipeError, ValueError):
                pass  # the assistant has gone; reading ends the loop

    @staticmethod
    def error(request_id, code, message):
        return {"jsonrpc": "2.0", "id": request_id, "error": {"code": code, "message": message}}

    def handle(self, message):
        """The response to one message, or None for notifications and responses."""
        if not isinstance(message, dict):
            return self.error(None, INVALID_REQUEST, "Invalid Request")
        request_id = message.get("id")
        valid_id = isinstance(request_id, (str, int)) and not isinstance(request_id, bool)
        if "method" not in message and ("result" in message or "error" in message):
            return None  # a response to a request of ours; we send none
        method = message.get("method")
        if message.get("jsonrpc") != "2.0" or not isinstance(method, str):
            return self.error(request_id if valid_id else None, INVALID_REQUEST,
                              "Invalid Request")
        if "id" not in message:
            return None  # notifications (initialized, cancelled, …) need no answer
        if not valid_id:
            return self.error(None, INVALID_REQUEST, "Invalid Request: bad id")
        params = message.get("params", {})
        if params is None:
            params = {}
        if not isinstance(params, dict):
            return self.error(request_id, INVALID_PARAMS, "Invalid params")
        try:
            result = self.dispatch(method, params)
        except RpcError as error:
            return self.error(request_id, error.code, error.message)
        except Exception as error:
            log("%s failed: %r" % (method, error))
            return self.error(request_id, INTERNAL_ERROR, "Internal error")
        return {"jsonrpc": "2.0", "id": request_id, "result": result}

    def dispatch(self, method, params):
        if method == "initialize":
            asked = params.get("protocolVersion")
            version = asked if asked in PROTOCOL_VERSIONS else PROTOCOL_VERSIONS[0]
            return {
                "protocolVersion": version,
                "capabilities": {"tools": {"listChanged": False}},
                "serverInfo": SERVER_INFO,
                "instructions": INSTRUCTIONS,
            }
        if method == "ping":
            return {}
        if method == "tools/list":
            return {"tools": TOOLS}
        if method == "tools/call":
            name = params.get("name")
            if not isinstance(name, str):
                raise RpcError(INVALID_PARAMS, "Invalid params: name the tool")
            return self.tools.call(name, params.get("arguments"))
        raise RpcError(METHOD_NOT_FOUND, "Method not found: %s" % method)

    def answer(self, message):
        # Every message is answered, whatever goes wrong on the way.
        try:
            self.answer_now(message)
        except Exception as error:
            log("a message failed: %r" % error)
            request_id = message.get("id") if isinstance(message, dict) else None
            if not isinstance(request_id, (str, int)) or isinstance(request_id, bool):
                request_id = None
            self.send(self.error(request_id, INTERNAL_ERROR, "Internal error"))

    def answer_now(self, message):
        if isinstance(message, list):
            if not message:
                self.send(self.error(None, INVALID_REQUEST, "Invalid Request: empty batch"))
                return
            replies = [r for r in (self.handle(m) for m in message) if r is not None]
            if replies:
                self.send(replies)
            return
        reply = self.handle(message)
        if reply is not None:
            self.send(reply)

    def start(self, message):
        # Tool calls (an image takes a while) run beside the reader, so pings and lists are
        # still answered meanwhile; everything else is answered at once.
        slow = isinstance(message, list) or (
            isinstance(message, dict) and message.get("method") == "tools/call")
        if not slow:
            self.answer(message)
            return
        worker = threading.Thread(target=self.answer, args=(message,), daemon=True)
        self.workers = [w for w in self.workers if w.is_alive()] + [worker]
        worker.start()

    def read_line(self):
        """One line without its end, None at the end of input, or b"" … for a too long one."""
        line = self.stdin.readline(MAX_MESSAGE + 1)
        if not line:
            return None
        if len(line) > MAX_MESSAGE and not line.endswith(b"\n"):
            while True:  # skip the rest of it
                rest = self.stdin.readline(MAX_MESSAGE)
                if not rest or rest.endswith(b"\n"):
                    break
            raise RpcError(INVALID_REQUEST, "Invalid Request: message too large")
        return line.strip()

    def run(self):
        while True:
            try:
                line = self.read_line()
            except RpcError as error:
                self.send(self.error(None, error.code, error.message))
                continue
            if line is None:
                break
            if not line:
                continue
            try:
                message = json.loads(line.decode("utf-8"))
            except RecursionError:
                # Valid JSON, but nested deeper than the reader follows.
                self.send(self.error(None, INVALID_REQUEST, "Invalid Request: nested too deeply"))
                continue
            except ValueError:
                self.send(self.error(None, PARSE_ERROR, "Parse error"))
                continue
            self.start(message)
        # The assistant closed our input: calls under way still answer before we end.
        for worker in self.workers:
            worker.join()


def main():
    try:
        Server(sys.stdin.buffer, sys.stdout.buffer).run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
