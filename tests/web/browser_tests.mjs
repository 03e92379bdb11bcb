// The web page in headless Chromium, checked against the built program:
// the same WAV and CAS bytes for every kind of input and every speed, the
// sound Play makes decoding to the same files, the microphone path (fed by
// Chromium's fake capture) giving the program's report, refusals in the
// program's words, the page's size, and screenshots at phone and desktop
// width. With --bench, instead: how fast the page decodes a 30-minute
// recording opened as a file.
//
//   node tests/web/browser_tests.mjs --program P --scratch DIR --web DIR --examples DIR
//       [--only TEXT] [--bench [--minutes N]]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import zlib from "node:zlib";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const argv = process.argv.slice(2);
const option = (name) => {
    const at = argv.indexOf(name);
    return at >= 0 ? argv[at + 1] : undefined;
};
const programPath = path.resolve(option("--program"));
const scratch = path.resolve(option("--scratch"));
const webDir = path.resolve(option("--web"));
const examples = path.resolve(option("--examples"));
const benchOnly = argv.includes("--bench");
const only = option("--only"); // runs only the checks whose names hold it

// ---- the program ------------------------------------------------------------------

function program(args, cwd) {
    const run = spawnSync(programPath, args, {
        cwd,
        env: { ...process.env, NO_COLOR: "1", CLICOLOR_FORCE: "0" },
        input: "",
        maxBuffer: 64 << 20,
    });
    return { status: run.status, stdout: run.stdout.toString("latin1"), stderr: run.stderr.toString("latin1") };
}

function freshDir(...parts) {
    const dir = path.join(scratch, ...parts);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    return dir;
}

function encodeArgs(c) {
    const args = [c.files.length > 1 ? "-m" : "-e", `--baud=${c.baud}`, `--bits=${c.wide ? 16 : 8}`];
    args.push(c.inverted ? "--inverted" : "--normal", "--no-mp3", "--no-play", "--force", "-q");
    if (c.turbo) args.push(`--turbo=${c.turbo}`);
    if (c.cas) args.push("--cas");
    return [...args, ...c.files];
}

// The program's tape for a case, in its own directory: { dir, wav, cas }.
function programTape(c) {
    const dir = freshDir("encode", c.name);
    for (const file of c.files) fs.copyFileSync(c.source[file], path.join(dir, file));
    const run = program(encodeArgs(c), dir);
    if (run.status !== 0) throw new Error(`tonelux2 ${encodeArgs(c).join(" ")}: status ${run.status}\n${run.stderr}`);
    const made = fs.readdirSync(dir).filter((name) => !c.files.includes(name));
    const find = (ext) => made.find((name) => name.endsWith(ext));
    return {
        dir,
        wav: fs.readFileSync(path.join(dir, find(".wav"))),
        cas: c.cas ? fs.readFileSync(path.join(dir, find(".cas"))) : null,
        wavPath: path.join(dir, find(".wav")),
    };
}

// What /d makes of a recording: the files it writes (name → bytes), and
// what it prints. The recording is copied in as `name`, so the report and
// the CAS's name are the same whoever made the recording.
function programDecode(bytes, dirName, name) {
    const dir = freshDir("decode", dirName);
    const out = path.join(dir, "out");
    fs.mkdirSync(out);
    fs.writeFileSync(path.join(dir, name), bytes);
    const run = program(["-d", `--output=${out}`, name], dir);
    const files = new Map();
    for (const file of fs.readdirSync(out)) files.set(file, fs.readFileSync(path.join(out, file)));
    return { ...run, files };
}

// The data chunk of a WAV: { at, size, rate, blockAlign }.
function wavData(wav) {
    let at = 12;
    let rate = 0;
    let blockAlign = 0;
    while (at + 8 <= wav.length) {
        const id = wav.toString("latin1", at, at + 4);
        const size = wav.readUInt32LE(at + 4);
        if (id === "fmt ") {
            rate = wav.readUInt32LE(at + 12);
            blockAlign = wav.readUInt16LE(at + 20);
        }
        if (id === "data") return { at: at + 8, size: Math.min(size, wav.length - at - 8), rate, blockAlign };
        at += 8 + size + (size & 1);
    }
    throw new Error("no data chunk");
}

// ---- checks -------------------------------------------------------------------------

let passed = 0;
let failed = 0;
async function check(name, body) {
    if (only && !name.includes(only)) return;
    const started = Date.now();
    try {
        await body();
        passed++;
        console.log(`ok - ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
        failed++;
        console.log(`not ok - ${name}\n    ${String(error && error.stack ? error.stack : error).replace(/\n/g, "\n    ")}`);
    }
}

function assert(condition, message) {
    if (!condition) throw new Error(message);
}

function sameBytes(got, want, what) {
    if (Buffer.compare(Buffer.from(got), Buffer.from(want)) === 0) return;
    let at = 0;
    while (at < got.length && at < want.length && got[at] === want[at]) ++at;
    throw new Error(`${what}: ${got.length} bytes against the program's ${want.length}, first difference at byte ${at}`);
}

function sameFiles(got, want, what) {
    const names = (map) => [...map.keys()].sort().join(", ");
    assert(names(got) === names(want), `${what}: files ${names(got)} against the program's ${names(want)}`);
    for (const [name, bytes] of want) sameBytes(got.get(name), bytes, `${what}: ${name}`);
}

// ---- the page, served -------------------------------------------------------------------

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".png": "image/png",
};

function serve(root) {
    const server = http.createServer((request, response) => {
        let file = decodeURIComponent(new URL(request.url, "http://page").pathname);
        if (file.endsWith("/")) file += "index.html";
        file = path.join(root, path.normalize(file));
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function chromiumPath() {
    if (process.env.TONELUX_CHROMIUM) return process.env.TONELUX_CHROMIUM;
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
        for (const name of ["chromium", "chromium-browser"]) {
            const candidate = path.join(dir, name);
            if (fs.existsSync(candidate)) return candidate;
        }
    }
    return "/usr/bin/chromium";
}

// Chromium as this machine lets it run: no connections of its own (the
// network is closed), a new profile, and no sandbox only as root, where it
// will not start with one.
async function launch(extra = []) {
    const args = [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--autoplay-policy=no-user-gesture-required",
        ...extra,
    ];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

async function openPage(browser, url, viewport = { width: 1280, height: 900 }) {
    const context = await browser.newContext({ viewport, acceptDownloads: true });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(String(error)));
    page.on("console", (message) => {
        if (message.type() === "error") problems.push(message.text());
    });
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById("version").textContent !== "");
    page.problems = problems;
    return page;
}

async function chooseTape(page, c) {
    await page.selectOption("#turbo", String(c.turbo || 0));
    await page.check(`input[name=baud][value="${c.baud}"]`);
    await page.check(`input[name=wide][value="${c.wide ? 1 : 0}"]`);
    await page.check(`input[name=inverted][value="${c.inverted ? 1 : 0}"]`);
    // Emptied first: choosing the same files again is no change.
    await page.setInputFiles("#play-files", []);
    const asked = await page.evaluate(() => window.tonelux.buildsAsked());
    await page.setInputFiles("#play-files", c.files.map((file) => c.source[file]));
    await page.waitForFunction((n) => window.tonelux.buildsAsked() > n, asked);
    // Each change rebuilds the tape; the page may get the last one after
    // Playwright returns, so wait for the tape of exactly these choices.
    const want = { files: c.files.map((file) => path.basename(c.source[file])), options: { baud: c.baud, wide: c.wide ? 1 : 0, inverted: c.inverted ? 1 : 0, turbo: c.turbo || 0 } };
    await page.waitForFunction((w) => JSON.stringify(window.tonelux.built()) === JSON.stringify(w), want);
}

async function downloaded(page, selector) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(selector)]);
    return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

async function pageBytes(page, expression) {
    const base64 = await page.evaluate(async (source) => {
        const bytes = await eval(source);
        let text = "";
        for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
        return btoa(text);
    }, expression);
    return Buffer.from(base64, "base64");
}

async function errorText(page, selector) {
    await page.waitForSelector(`${selector}:not([hidden])`);
    return page.textContent(selector);
}

// The program's message and detail lines, each as it stands, must all be
// in the page's error.
function sameRefusal(shown, stderr, what) {
    const lines = stderr.split("\n").map((line) => line.trim()).filter((line) => line !== "");
    assert(lines.length > 0, `${what}: the program printed no error`);
    for (const line of lines) assert(shown.includes(line), `${what}: the page shows\n${shown}\nwithout the program's line\n${line}`);
}

// ---- the inputs ---------------------------------------------------------------------------

const inputsDir = freshDir("inputs");
const source = {};
for (const name of ["hello.bas", "hello.asc", "hello.bin", "hello.rom"]) {
    source[name] = path.join(examples, name);
}
// A CAS image as input: the program's own of the binary's tape.
{
    const dir = freshDir("make-cas");
    fs.copyFileSync(source["hello.bin"], path.join(dir, "hello.bin"));
    const run = program(["-e", "--baud=1200", "--bits=8", "--normal", "--no-mp3", "--no-play", "--force", "-q", "--cas", "hello.bin"], dir);
    assert(run.status === 0, "the CAS input could not be made: " + run.stderr);
    source["tape.cas"] = path.join(inputsDir, "tape.cas");
    fs.copyFileSync(path.join(dir, "hello.cas"), source["tape.cas"]);
}
source["short.bin"] = path.join(inputsDir, "short.bin");
fs.writeFileSync(source["short.bin"], Buffer.from("x"));
source["not-a-tape.wav"] = path.join(inputsDir, "not-a-tape.wav");
fs.writeFileSync(source["not-a-tape.wav"], "hello\n");

const cases = [];
for (const kind of ["bas", "asc", "bin", "rom"]) {
    for (const baud of [1200, 2400, 3600]) {
        cases.push({ name: `${kind}-${baud}`, files: [`hello.${kind}`], baud, wide: baud !== 1200, inverted: 0, turbo: 0, cas: true });
    }
}
cases.push({ name: "bas-1200-16bit-inverted", files: ["hello.bas"], baud: 1200, wide: 1, inverted: 1, turbo: 0, cas: true });
cases.push({ name: "cas-input-1200", files: ["tape.cas"], baud: 1200, wide: 0, inverted: 0, turbo: 0, cas: false });
cases.push({ name: "multi-bas-bin-1200", files: ["hello.bas", "hello.bin"], baud: 1200, wide: 0, inverted: 0, turbo: 0, cas: true });
cases.push({ name: "multi-bas-bin-3600", files: ["hello.bas", "hello.bin"], baud: 3600, wide: 1, inverted: 0, turbo: 0, cas: true });
cases.push({ name: "turbo-1-bin", files: ["hello.bin"], baud: 1200, wide: 1, inverted: 0, turbo: 1, cas: true });
cases.push({ name: "turbo-4-rom", files: ["hello.rom"], baud: 1200, wide: 1, inverted: 0, turbo: 4, cas: true });
for (const c of cases) c.source = source;

// ---- the run --------------------------------------------------------------------------------

const server = await serve(webDir);
const url = `http://127.0.0.1:${server.address().port}/`;
const started = Date.now();

if (benchOnly) {
    await bench();
} else {
    await suite();
}
server.close();
console.log(`browser tests: ${((Date.now() - started) / 1000).toFixed(1)} s`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);

async function suite() {
    const browser = await launch();
    const page = await openPage(browser, url);

    await check("the page and its WebAssembly are at most 1.5 MB compressed", () => {
        let total = 0;
        const sizes = [];
        for (const name of fs.readdirSync(webDir)) {
            const size = zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), { level: 9 }).length;
            sizes.push(`${name} ${size}`);
            total += size;
        }
        console.log(`    gzip -9: ${sizes.join(", ")}; ${total} bytes in all`);
        assert(total <= 1500000, `${total} bytes`);
    });

    const tapes = new Map();
    for (const c of cases) {
        await check(`the WAV${c.cas ? " and the CAS" : ""} of ${c.name} are the program's`, async () => {
            const want = programTape(c);
            tapes.set(c.name, want);
            await chooseTape(page, c);
            assert(await page.isHidden("#play-error"), `the page refused it: ${await page.textContent("#play-error")}`);
            const wav = await downloaded(page, "#download-wav");
            sameBytes(wav.bytes, want.wav, "WAV");
            if (c.cas) sameBytes((await downloaded(page, "#download-cas")).bytes, want.cas, "CAS");
        });
    }

    await check("Play, Pause, Resume and Stop work from the keyboard, and the progress moves with the sound", async () => {
        const c = cases.find((x) => x.name === "bas-1200");
        await chooseTape(page, c);
        const shownBlocks = await page.locator("#tape-blocks tbody tr").count();
        assert(shownBlocks === (await page.evaluate(() => window.tonelux.tape().blocks.length)) && shownBlocks > 0, "blocks not shown");
        assert((await page.textContent("#load-command")) === "CLOAD", "load command: " + (await page.textContent("#load-command")));
        await page.focus("#play-button");
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => Number(document.getElementById("progress-bar").getAttribute("aria-valuenow")) >= 5, null, { timeout: 10000 });
        assert(/playing block \d+ of \d+/.test(await page.textContent("#playing-block")), await page.textContent("#playing-block"));
        await page.keyboard.press("Enter"); // the focus is on Pause now
        await page.waitForFunction(() => document.getElementById("pause-button").textContent === "Resume");
        const held = await page.getAttribute("#progress-bar", "aria-valuetext");
        await page.waitForTimeout(700);
        assert((await page.getAttribute("#progress-bar", "aria-valuetext")) === held, "the progress moved while paused");
        assert((await page.textContent("#playing-block")).startsWith("paused"), "not shown as paused");
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => document.getElementById("pause-button").textContent === "Pause");
        await page.keyboard.press("Tab");
        await page.keyboard.press("Enter"); // Stop
        await page.waitForFunction(() => document.getElementById("playing-block").textContent === "stopped");
        assert(await page.isEnabled("#play-button"), "Play is not back");
    });

    for (const name of ["bas-1200", "bin-3600", "rom-2400", "turbo-4-rom", "multi-bas-bin-1200"]) {
        await check(`what Play sends through Web Audio for ${name}, rendered at 48 kHz, decodes to the program's files`, async () => {
            const c = cases.find((x) => x.name === name);
            await chooseTape(page, c);
            const played = await pageBytes(page, "window.tonelux.playedWav(48000)");
            const want = programDecode(tapes.get(name).wav, `${name}-program`, "tape.wav");
            const got = programDecode(played, `${name}-played`, "tape.wav");
            assert(want.status === 0 && want.files.size > 0, `the program's own tape: status ${want.status}\n${want.stdout}`);
            assert(got.status === 0, `the played sound: status ${got.status}\n${got.stdout}${got.stderr}`);
            sameFiles(got.files, want.files, "decoded");
        });
    }

    await check("a WAV opened in Read gives the program's report, files and CAS", async () => {
        const want = programDecode(tapes.get("multi-bas-bin-1200").wav, "read-program", "hello.wav");
        const wavPath = path.join(freshDir("read-page"), "hello.wav");
        fs.writeFileSync(wavPath, tapes.get("multi-bas-bin-1200").wav);
        await page.setInputFiles("#read-file", wavPath);
        await page.waitForSelector("#read-result:not([hidden])");
        const report = await page.textContent("#report");
        assert(report.trim() !== "" && want.stdout.includes(report.trim()), `the page's report\n${report}\nis not in the program's\n${want.stdout}`);
        const got = new Map();
        const links = await page.locator("#read-files a").count();
        for (let i = 0; i < links; ++i) {
            const file = await downloaded(page, `#read-files li:nth-child(${i + 1}) a`);
            got.set(file.name, file.bytes);
        }
        sameFiles(got, want.files, "Read");
        assert((await page.locator("#read-blocks li").count()) > 0, "no block shown as it was read");
    });

    // Refusals: the program's command and the page's same choices, one row each.
    const standard = ["--baud=1200", "--normal", "--no-mp3", "--no-play", "--force", "-q"];
    const refusals = [
        { name: "an input too short to be a file", files: ["short.bin"], args: ["-e", "--bits=8", ...standard], wide: 0, turbo: 0 },
        { name: "a listing on a turbo tape", files: ["hello.asc"], args: ["-e", "--bits=16", ...standard, "--turbo=2"], wide: 1, turbo: 2 },
        { name: "a cartridge image on a multi-file tape", files: ["hello.bas", "hello.rom"], args: ["-m", "--bits=8", ...standard], wide: 0, turbo: 0 },
    ];
    for (const r of refusals) {
        await check(`${r.name} is refused with the program's error text`, async () => {
            const dir = freshDir("refused", r.files.join("+"));
            for (const file of r.files) fs.copyFileSync(source[file], path.join(dir, file));
            const run = program([...r.args, ...r.files], dir);
            assert(run.status !== 0, `the program took ${r.files.join(", ")}`);
            await chooseTape(page, { files: r.files, source, baud: 1200, wide: r.wide, inverted: 0, turbo: r.turbo });
            sameRefusal(await errorText(page, "#play-error"), run.stderr, r.name);
            assert(await page.isHidden("#tape"), "a refused tape is still shown");
        });
    }
    await check("a file that is no WAV is refused in Read with the program's error text", async () => {
        const dir = freshDir("refused", "not-a-tape");
        fs.copyFileSync(source["not-a-tape.wav"], path.join(dir, "not-a-tape.wav"));
        const run = program(["-d", "-q", "not-a-tape.wav"], dir);
        assert(run.status !== 0, "the program read not-a-tape.wav");
        await page.setInputFiles("#read-file", source["not-a-tape.wav"]);
        sameRefusal(await errorText(page, "#read-error"), run.stderr, "not-a-tape.wav");
    });

    await check("screenshots at 360 px and desktop width, nothing wider than the phone", async () => {
        const shots = freshDir("screenshots");
        const c = cases.find((x) => x.name === "multi-bas-bin-1200");
        const wavPath = tapes.get(c.name).wavPath;
        for (const [name, viewport] of [["phone-360", { width: 360, height: 780 }], ["desktop-1280", { width: 1280, height: 900 }]]) {
            const shotPage = await openPage(browser, url, viewport);
            await chooseTape(shotPage, c);
            await shotPage.setInputFiles("#read-file", wavPath);
            await shotPage.waitForSelector("#read-result:not([hidden])");
            const wide = await shotPage.evaluate(() => document.documentElement.scrollWidth);
            assert(wide <= viewport.width, `${name}: the page is ${wide} px wide`);
            await shotPage.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
            assert(shotPage.problems.length === 0, shotPage.problems.join("\n"));
            await shotPage.context().close();
        }
        console.log(`    screenshots: ${shots}`);
    });

    await check("the page logged no error", () => assert(page.problems.length === 0, page.problems.join("\n")));
    await browser.close();

    await check("the microphone, fed the tape by Chromium's fake capture, gives back its files with the program's report", microphone);
}

async function microphone() {
    const c = { name: "mic", files: ["hello.bas"], source, baud: 1200, wide: 1, inverted: 0, turbo: 0, cas: false };
    const tape = programTape(c);
    const browser = await launch([
        "--use-fake-ui-for-media-stream",
        "--use-fake-device-for-media-stream",
        `--use-file-for-fake-audio-capture=${tape.wavPath}%noloop`,
    ]);
    try {
        const page = await openPage(browser, url);
        await page.context().grantPermissions(["microphone"], { origin: url });
        await page.evaluate(() => (window.tonelux.keepRecording = true));
        await page.click("#record-button");
        const want = programDecode(tape.wav, "mic-program", "tape.wav");
        // The capture runs in real time: wait for the tape's own length and
        // a little more, then stop.
        const facts = wavData(tape.wav);
        const seconds = facts.size / facts.blockAlign / facts.rate;
        await page.waitForFunction((end) => {
            const status = document.getElementById("read-status").textContent;
            const m = /Recording: (\d+):(\d+)/.exec(status);
            return m && Number(m[1]) * 60 + Number(m[2]) >= end;
        }, Math.ceil(seconds) + 1, { timeout: (seconds + 20) * 1000 });
        const live = await page.locator("#read-blocks li").count();
        assert(live > 0, "no block was shown while recording");
        await page.click("#record-stop");
        await page.waitForSelector("#read-result:not([hidden])");
        const decoded = await page.evaluate(() => ({
            files: window.tonelux.lastDecode.result.files.map((file, i) => ({ name: file.outputName, bytes: Array.from(new Uint8Array(window.tonelux.lastDecode.files[i])) })),
            report: window.tonelux.lastDecode.report,
        }));
        const got = new Map(decoded.files.filter((file) => file.name).map((file) => [file.name, Buffer.from(file.bytes)]));
        const wantFiles = new Map([...want.files].filter(([name]) => !name.endsWith(".cas")));
        sameFiles(got, wantFiles, "the microphone's files");
        // The same samples through the program: the same report.
        const recorded = await pageBytes(page, "Promise.resolve(window.tonelux.recordedWav())");
        const program = programDecode(recorded, "mic-recorded", "recording");
        const body = (report) => report.split("\n").filter((line) => !line.includes("Decoding \"")).join("\n").trim();
        assert(program.stdout.includes(body(decoded.report)), `the page's report\n${decoded.report}\nis not the program's\n${program.stdout}${program.stderr}`);
        assert(page.problems.length === 0, page.problems.join("\n"));
    } finally {
        await browser.close();
    }
}

// A 30-minute recording: the program's 16-bit stereo 44.1 kHz tape of the
// cartridge image, over and over, under one WAV header.
async function bench() {
    const c = { name: "bench", files: ["hello.rom"], source, baud: 1200, wide: 1, inverted: 0, turbo: 0, cas: false };
    const tape = programTape(c);
    const facts = wavData(tape.wav);
    const data = tape.wav.subarray(facts.at, facts.at + facts.size);
    const minutes = Number(option("--minutes") || 30);
    const copies = Math.ceil((minutes * 60 * facts.rate * facts.blockAlign) / data.length);
    const header = Buffer.from(tape.wav.subarray(0, facts.at));
    header.writeUInt32LE(copies * data.length, facts.at - 4);
    header.writeUInt32LE(facts.at - 8 + copies * data.length, 4);
    const wavPath = path.join(freshDir("bench"), "long.wav");
    const out = fs.openSync(wavPath, "w");
    fs.writeSync(out, header);
    for (let i = 0; i < copies; ++i) fs.writeSync(out, data);
    fs.closeSync(out);
    const seconds = (copies * data.length) / (facts.rate * facts.blockAlign);
    const browser = await launch();
    const page = await openPage(browser, url);
    await check(`a ${(seconds / 60).toFixed(1)}-minute recording decodes in the page's Worker`, async () => {
        // How long the page's own thread is kept from a 10 ms timer while the
        // Worker decodes: the page's responsiveness.
        await page.evaluate(() => {
            window.benchGap = 0;
            let last = performance.now();
            window.benchTimer = setInterval(() => {
                const now = performance.now();
                window.benchGap = Math.max(window.benchGap, now - last);
                last = now;
            }, 10);
        });
        await page.setInputFiles("#read-file", wavPath);
        await page.waitForSelector("#read-result:not([hidden])", { timeout: 600000 });
        const took = await page.evaluate(() => window.tonelux.lastDecode.seconds);
        const files = await page.evaluate(() => window.tonelux.lastDecode.result.files.length);
        const gap = await page.evaluate(() => (clearInterval(window.benchTimer), window.benchGap));
        console.log(`    ${seconds.toFixed(0)} s of recording (${fs.statSync(wavPath).size} bytes, ${files} files) in ${took.toFixed(2)} s: ${(seconds / took).toFixed(0)}x real time; the page's thread waited at most ${gap.toFixed(0)} ms`);
        assert(files > 0, "nothing decoded");
    });
    await browser.close();
    fs.rmSync(wavPath);
}
