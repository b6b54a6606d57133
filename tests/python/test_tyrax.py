"""The Python module against the programs: files both ways, the FFT's bits,
the sweep's analysis against tyxsweep's files, the fit against tyxconv's,
and the refusals as exceptions with the programs' messages."""
import json
import os
import struct
import subprocess

import numpy as np
import pytest

import tyrax

BIN = os.environ.get("TYRAX_BUILD", "build")
ENV = {"PATH": "/usr/bin:/bin", "SOURCE_DATE_EPOCH": "0"}


def run(cwd, args, keys=None, extra=None):
    env = dict(ENV, **(extra or {}))
    if keys is not None:
        (cwd / "keys.txt").write_text(keys)
        env.update(TMP=".", ESI="vga", TYRAX_UI="headless", TYRAX_KEYS="keys.txt")
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=600)


def prog(name):
    return os.path.join(BIN, name)


def test_data_file_written_by_tyrax_reads_with_every_field(tmp_path):
    # Stereo, 1024 points, the model's low-pass, a label, saved in both forms.
    keys = (" ads<Esc>afe<Esc>mf<Esc>klhello notebook<Enter><Esc>"
            "ksbin<Enter>b <Esc>ksasc<Enter>a <Esc>q")
    r = run(tmp_path, [prog("tyrax")], keys, {"TYRAX_ADC": "model", "TYRAX_DUT": "lp=2000,0.707"})
    assert r.returncode == 0, r.stdout + r.stderr
    b = tyrax.read_data(str(tmp_path / "bin"))
    a = tyrax.read_data(str(tmp_path / "asc"))
    assert (b.form, a.form) == ("binary", "ascii")
    for d in (a, b):
        assert d.ad_mode == 3 and d.channel_names == ["a", "b"]
        assert d.nfft == 1024 and d.clock_us == 20 and d.rate == 50000.0
        assert d.df == pytest.approx(50000.0 / 1024)
        assert d.volt == 5.0 and d.navg == 20 and d.delay_ms == 0.0
        assert d.label.startswith("hello notebook")
        assert len(d.channels) == 2 and all(c.dtype == np.complex64 and len(c) == 513 for c in d.channels)
        assert len(d.date) == 20 and d.date.endswith("Z")
    # The binary file's bytes, read independently: header, then A's packed floats.
    raw = (tmp_path / "bin").read_bytes()
    mode, nfft, volt, navg, iclk, tcor = struct.unpack_from("<hhfhhf", raw, 0)
    assert (mode, nfft, iclk) == (3, 1024, 20)
    packed = np.frombuffer(raw, dtype="<f4", count=nfft + 2, offset=16)
    np.testing.assert_array_equal(b.channels[0].view(np.float32), packed)
    # The low-pass of Q 0.707: |H| = 0.707 at its f0, 2 kHz.
    h = b.channels[0]
    k = int(round(2000 / b.df))
    # Freq_rsp keeps the response to the stimulus's peak, volt = 5 V.
    assert abs(h[k]) == pytest.approx(5 * np.sqrt(0.5), rel=0.02)
    assert abs(h[1]) == pytest.approx(5, rel=0.01)
    # The ascii form holds 5 digits: the same numbers to that precision.
    np.testing.assert_allclose(a.channels[0], b.channels[0], rtol=1e-4, atol=1e-6)


def test_data_file_written_from_python_reads_in_tyrax_and_tyxconv(tmp_path):
    n = 512
    f = np.arange(n // 2 + 1) * (1e6 / (20 * n))
    h = (1 / (1 + 1j * f / 3000)).astype(np.complex64)
    h[0] = h[0].real
    h[-1] = h[-1].real
    tyrax.write_data(str(tmp_path / "py"), [h], clock_us=20, ad_mode=1, label="from python", volt=5.0, navg=20)
    # tyrax reads it (Rd_data) and saves it again: the same bytes come back.
    r = run(tmp_path, [prog("tyrax")], " <Esc>krpy<Enter> <Esc>ksagain<Enter>b <Esc>q")
    assert r.returncode == 0, r.stdout + r.stderr
    assert (tmp_path / "again").read_bytes() == (tmp_path / "py").read_bytes()
    # tyxconv reads it: its FRD holds the response in dB.
    c = run(tmp_path, [prog("tyxconv"), "py", "--frd", "py.frd"])
    assert c.returncode == 0, c.stderr
    fr, db, deg = tyrax.read_frd(str(tmp_path / "py.frd"))
    k = int(np.argmin(abs(fr - 3000)))
    # tyxconv's dB are of the response per volt of the stimulus (volt = 5).
    assert db[k] == pytest.approx(20 * np.log10(abs(h[np.argmin(abs(f - fr[k]))]) / 5), abs=1e-3)
    back = tyrax.read_data(str(tmp_path / "py"))
    np.testing.assert_array_equal(back.channels[0], h)
    assert back.label == "from python"


def test_fft_pair_gives_the_programs_bits(tmp_path):
    # The stimulus spectrum of a data file is made by FAST; a file tyrax saves
    # after a measurement on the plain loop holds H = FAST(x)/FAST(x) = 1
    # exactly where the chirp is, so instead the pair is checked against
    # numpy's transform (to rounding) and against its own inverse, and the
    # bits against FAST's known values for a ramp worked on paper.
    rng = np.random.default_rng(5)
    for n in (2, 4, 64, 1024, 16384):
        x = rng.standard_normal(n).astype(np.float32)
        X = tyrax.rfft(x)
        assert X.dtype == np.complex64 and len(X) == n // 2 + 1
        np.testing.assert_allclose(X, np.fft.rfft(x.astype(np.float64)), atol=2e-5 * np.sqrt(n) * 4)
        y = tyrax.irfft(X)
        np.testing.assert_allclose(y, x, atol=1e-5)
    # A ramp 0..7: X0 = 28, X4 = -4, Xk = -4 + 4i cot(pi k / 8).
    X = tyrax.rfft(np.arange(8, dtype=np.float32))
    want = [28, -4 + 4j / np.tan(np.pi / 8), -4 + 4j, -4 + 4j * np.tan(np.pi / 8), -4]
    np.testing.assert_allclose(X, want, atol=2e-6)
    # The same input twice gives the same bits (no state between calls).
    assert tyrax.rfft(np.arange(8, dtype=np.float32)).tobytes() == X.tobytes()


def test_fft_bits_match_tyxconv_impulse_response(tmp_path):
    # tyxconv --wav makes its impulse response with the programs' inverse FFT
    # of the stored spectrum per volt (DC and the Nyquist bin's imaginary part
    # zeroed): the module's pair, fed the same floats, gives its very bits.
    rng = np.random.default_rng(11)
    x = rng.standard_normal(1024).astype(np.float32)
    X = tyrax.rfft(x)
    X[-1] = X[-1].real
    tyrax.write_data(str(tmp_path / "noise"), [X], clock_us=20, ad_mode=1, volt=5.0)
    c = run(tmp_path, [prog("tyxconv"), "noise", "--wav", "noise.wav"])
    assert c.returncode == 0, c.stderr
    h = tyrax.read_data(str(tmp_path / "noise")).channels[0].view(np.float32).copy()
    h /= np.float32(5.0)
    h[0] = h[1] = h[-1] = 0
    ir = tyrax.irfft(h.view(np.complex64))
    assert ir.tobytes() == wav_floats(tmp_path / "noise.wav").tobytes()


def wav_floats(path):
    raw = path.read_bytes()
    at = 12
    while at < len(raw):
        cid, size = raw[at:at + 4], struct.unpack_from("<I", raw, at + 4)[0]
        if cid == b"data":
            return np.frombuffer(raw, dtype="<f4", count=size // 4, offset=at + 8)
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk")


def test_sweep_analysis_on_arrays_matches_tyxsweep_bit_for_bit(tmp_path):
    # On the loop the recording is the stimulus itself: the same arrays the
    # program analysed, so the same files.
    r = run(tmp_path, [prog("tyxsweep"), "--seconds", "0.5", "--tail", "0.3", "--from", "50", "--to", "15000", "m"])
    assert r.returncode == 0, r.stderr
    plan = tyrax.sweep_plan(seconds=0.5, tail=0.3, from_hz=50, to_hz=15000)
    res = tyrax.sweep_analyse(plan, plan.signal())
    text = (tmp_path / "m.csv").read_text()
    run_id = text.splitlines()[1].removeprefix("# run: ")
    assert res.csv(run=run_id) == text
    assert res.wav(run=run_id) == (tmp_path / "m.ir.wav").read_bytes()
    np.testing.assert_array_equal(res.ir, wav_floats(tmp_path / "m.ir.wav"))
    assert res.csv() == "".join(l for l in text.splitlines(True) if not l.startswith("# "))
    # On paper: a plain wire has H1 = 1 at every frequency and no harmonics.
    np.testing.assert_allclose(abs(res.h1), 1, atol=1e-3)
    assert res.hk.shape == (plan.harmonics - 1, len(res.f))


def test_loudspeaker_fit_matches_tyxconv(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    keys = " ads<Esc>afh<Esc>mf<Esc>ksdriver<Enter>b <Esc>q"
    r = run(tmp_path, [prog("tyrax")], keys, {"TYRAX_ADC": "model", "TYRAX_DUT": "zload=6,0.5,40,3,0.5;rseries=10"})
    assert r.returncode == 0, r.stdout + r.stderr
    c = run(tmp_path, [prog("tyxconv"), "driver", "--ts", "--r", "10", "--json"])
    assert c.returncode == 0, c.stderr
    fit = tyrax.ts_fit("driver", 10)
    assert fit["json"] == c.stdout
    # The model's own figures: Re 6 ohms, fs 40 Hz, Qms 3, Qes 0.5.
    assert fit["re"] == pytest.approx(6, rel=0.02)
    assert fit["fs"] == pytest.approx(40, rel=0.02)
    assert fit["qts"] == pytest.approx(3 * 0.5 / 3.5, rel=0.05)


def test_calibration_file(tmp_path):
    p = tmp_path / "mic.txt"
    p.write_text("* a mic\nsensitivity -26\n20 0 0\n1000 1.5 10\n20000 -3 -179\n")
    c = tyrax.read_cal(str(p))
    np.testing.assert_array_equal(c["f"], [20, 1000, 20000])
    np.testing.assert_array_equal(c["db"], [-26, -24.5, -29])
    assert c["sensitivity"] == -26 and c["sens_factor"] is None
    p.write_text("20 0\n10 0\n")
    with pytest.raises(ValueError, match="mic.txt: line 2"):
        tyrax.read_cal(str(p))


def test_wrong_input_raises_with_the_programs_messages(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "short").write_bytes(b"\x01\x00\x00")
    with pytest.raises(OSError, match="nothing: cannot be read as a file"):
        tyrax.read_data(str(tmp_path / "nothing"))
    c = run(tmp_path, [prog("tyxconv"), "short", "--frd", "x.frd"])
    msg = c.stderr.strip().removeprefix("tyxconv: ")
    with pytest.raises(ValueError) as e:
        tyrax.read_data("short")
    assert str(e.value) == msg
    with pytest.raises(ValueError, match="rfft: n is not a power of two"):
        tyrax.rfft(np.zeros(12, np.float32))
    with pytest.raises(ValueError, match="--to: .* is above 0.45 of the rate"):
        tyrax.sweep_plan(to_hz=30000)
    with pytest.raises(ValueError, match="channels: a/d mode 3 carries 2 channels, not 1"):
        tyrax.write_data(str(tmp_path / "w"), [np.zeros(257, np.complex64)], ad_mode=3)
    with pytest.raises(ValueError, match="clock_us"):
        tyrax.write_data(str(tmp_path / "w"), [np.zeros(257, np.complex64)], clock_us=7)
    assert not (tmp_path / "w").exists()
    plan = tyrax.sweep_plan(seconds=0.2, tail=0.2)
    with pytest.raises(ValueError, match="y: wants the plan's nrec"):
        tyrax.sweep_analyse(plan, np.zeros(10, np.float32))


def test_room_figures_match_tyxroom(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    r = run(tmp_path, [prog("tyxsweep"), "--seconds", "2", "--tail", "2", "hall"],
            extra={"TYRAX_ADC": "model", "TYRAX_DUT": "room=0.8"})
    assert r.returncode == 0, r.stderr
    t = run(tmp_path, [prog("tyxroom"), "--bands", "3", "--from", "250", "--to", "4000", "hall.ir.wav", "hall"])
    assert t.returncode == 0, t.stderr
    got = tyrax.room_file("hall.ir.wav", bands=3, from_hz=250, to_hz=4000)
    assert got["csv"] == (tmp_path / "hall.room.csv").read_text()
    assert got["json"] == (tmp_path / "hall.room.json").read_text()
    # The same samples as an array give the same figures.
    arr = tyrax.room(wav_floats(tmp_path / "hall.ir.wav").astype(np.float64), 48000, bands=3, from_hz=250, to_hz=4000)
    assert arr["csv"] == got["csv"]
    broadband = got["rows"][-1]
    assert broadband["band_hz"] is None
    assert broadband["t30_s"] == pytest.approx(0.8, rel=0.05)  # the model's decay time
    assert [row["band_hz"] for row in got["rows"][:-1]][0] == 250
    with pytest.raises(ValueError, match="--bands: wants 1"):
        tyrax.room_file("hall.ir.wav", bands=2)
    (tmp_path / "no.wav").write_bytes(b"RIFF")
    with pytest.raises(ValueError, match="^no.wav: "):
        tyrax.room_file("no.wav")


def spin_set(folder, name="spk"):
    """Two orbits of made-up responses: each angle its own level and tilt, so
    that every average weighs different curves. Returns f and the (36, n)
    arrays of dB, row i at -170 + 10 i degrees."""
    f = 100 * 2 ** (np.arange(0, 7.5, 1 / 12))
    deg = np.arange(-170, 181, 10)
    h = np.array([-0.08 * abs(d) + 0.002 * abs(d) * np.log2(f / 100) for d in deg])
    v = np.array([-0.1 * abs(d) - 0.5 * (d < 0) + 0.003 * abs(d) * np.log2(f / 100) for d in deg])
    folder.mkdir()
    for orbit, rows in (("H", h), ("V", v)):
        for d, row in zip(deg, rows):
            if orbit == "V" and d in (0, 180):
                continue
            (folder / f"{name}_{orbit}{d}.frd").write_text(
                "".join(f"{x:.17g} {y:.17g} 0\n" for x, y in zip(f, row)))
    return f, h, v


def test_spin_curves_match_tyxspin(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    f, h, v = spin_set(tmp_path / "set")
    for args, kw in (([], {}), (["--from", "200", "--to", "8000", "--smooth", "1/3"],
                               {"from_hz": 200, "to_hz": 8000, "smooth": 3})):
        t = run(tmp_path, [prog("tyxspin"), *args, "set", "out"])
        assert t.returncode == 0, t.stderr
        got = tyrax.spin("set", **kw)
        assert got["csv"] == (tmp_path / "out.spin.csv").read_text()
        assert got["json"] == (tmp_path / "out.spin.json").read_text()
        assert got["name"] == json.loads(got["json"])["name"] == "spk"
        assert len(got["beam_widths"]) > 0
    # The arrays the files hold give the same curves, bit for bit.
    whole = tyrax.spin("set")
    arr = tyrax.spin_curves(f, h, v)
    for name in ("on_axis", "listening_window", "early_reflections", "sound_power", "predicted_in_room",
                 "early_reflections_di", "sound_power_di", "floor_bounce", "ceiling_bounce", "front_wall",
                 "side_wall", "rear_wall"):
        assert np.array_equal(arr[name], whole[name]), name
    assert np.array_equal(arr["frequency_hz"], f)
    # On paper: on axis is H0; the listening window the energy average of
    # 0, +-10 vertical and +-10, +-20, +-30 horizontal.
    row = lambda d: (d + 170) // 10
    p2 = lambda db: 10 ** (db / 10)
    lw = [p2(h[row(0)])] + [p2(v[row(d)]) for d in (-10, 10)] + [p2(h[row(d)]) for d in (-30, -20, -10, 10, 20, 30)]
    np.testing.assert_allclose(arr["on_axis"], h[row(0)], atol=1e-9)
    np.testing.assert_allclose(arr["listening_window"], 10 * np.log10(np.mean(lw, axis=0)), atol=1e-9)
    # The same level at every angle: every curve is that level, the DIs 0.
    flat = tyrax.spin_curves(f, np.full_like(h, 3.0), np.full_like(v, 3.0))
    for name in ("on_axis", "listening_window", "early_reflections", "sound_power", "predicted_in_room"):
        np.testing.assert_allclose(flat[name], 3.0, atol=1e-9, err_msg=name)
    np.testing.assert_allclose(flat["sound_power_di"], 0.0, atol=1e-9)


def test_spin_refusals_are_tyxspin_messages(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    f, h, v = spin_set(tmp_path / "set")
    (tmp_path / "set" / "spk_H30.frd").unlink()
    t = run(tmp_path, [prog("tyxspin"), "set"])
    assert t.returncode == 2
    with pytest.raises(ValueError) as e:
        tyrax.spin("set")
    assert str(e.value) == t.stderr.strip().removeprefix("tyxspin: ") == "set: angles missing: H30"
    with pytest.raises(ValueError, match=r"^--smooth: wants 1/N"):
        tyrax.spin("set", smooth=0)
    with pytest.raises(ValueError, match=r"^--from: above --to$"):
        tyrax.spin("set", from_hz=900, to_hz=200)
    with pytest.raises(OSError, match="nowhere: not a folder"):
        tyrax.spin("nowhere")
    with pytest.raises(ValueError, match="vertical: wants an array of 36 rows"):
        tyrax.spin_curves(f, h, v[:35])
    with pytest.raises(ValueError, match="f: the frequencies must rise"):
        tyrax.spin_curves(f[::-1], h, v)
