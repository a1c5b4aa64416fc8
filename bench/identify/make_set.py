#!/usr/bin/env python3
"""Builds the labelled evaluation set of `zvoice identify`.

Sources: 10 s of 8000 Hz mono speech (espeak-ng in several voices and
languages; Debian's asterisk-core-sounds-en-wav prompts when installed),
tones and DTMF, music-like signals (sox synth) and low-level noise. Each is
coded into every headerless hypothesis by zvoice (or, while zvoice cannot be
built, by identify_eval --encode, which runs the same library calls) and,
where they can, by sox (PCM, G.711) and ffmpeg (PCM, G.711, G.726 at 16 to 32
kbit/s in both bit orders). Non-audio: random bytes, text, compressed files,
executables and libraries of this machine, and images, message catalogues,
Python bytecode, fonts and time zone tables. Excerpts of 0.5, 2 and 10 s are
cut from each coded file (from a random aligned offset, the way a stream is
met mid-way) and from each non-audio file (as many bytes as 16-bit PCM of
that length).

Writes OUT/manifest.tsv: path, label, category, encoder, seconds, source.

usage: make_set.py OUT --encoder 'zvoice encode --raw -c {codec} {input} {output}'
       make_set.py OUT --encoder 'identify_eval --encode {codec} < {s16} > {output}'
       [--small] [--seed N]
"""
import argparse
import glob
import os
import random
import shlex
import subprocess
import sys

SECONDS = 10
DURATIONS = [0.5, 2, 10]

# name, bytes per second, alignment group in bytes
HYPOTHESES = {
    's16le': (16000, 2), 's16be': (16000, 2), 'u8': (8000, 1),
    'pcma': (8000, 1), 'pcmu': (8000, 1),
    'G726-16': (2000, 1), 'G726-24': (3000, 3), 'G726-32': (4000, 1), 'G726-40': (5000, 5),
    'AAL2-G726-16': (2000, 1), 'AAL2-G726-24': (3000, 3), 'AAL2-G726-32': (4000, 1),
    'AAL2-G726-40': (5000, 5),
}
CODEC_HYPOTHESES = [h for h in HYPOTHESES if h not in ('s16le', 's16be', 'u8')]

ESPEAK = [  # voice, text
    ('en', 'The quick brown fox jumps over the lazy dog. Please hold the line, your call is important to us.'),
    ('en+f3', 'Your account balance is four hundred and twelve dollars. Press one to repeat this message.'),
    ('en-us+m3', 'All circuits are busy now. Please try your call again later, or dial zero for the operator.'),
    ('de', 'Guten Tag, Sie sind mit dem Kundendienst verbunden. Bitte warten Sie einen Moment.'),
    ('fr+f2', 'Bonjour, vous etes bien sur la messagerie vocale. Laissez un message apres le signal sonore.'),
    ('es', 'Buenos dias, gracias por llamar. Todos nuestros agentes estan ocupados en este momento.'),
    ('it+m2', 'Il numero da lei chiamato non e al momento raggiungibile. La preghiamo di riprovare piu tardi.'),
    ('pt', 'Obrigado por ligar. A sua chamada sera atendida pelo primeiro operador disponivel.'),
    ('ru', 'Здравствуйте, вы позвонили в службу поддержки. Пожалуйста, оставайтесь на линии.'),
    ('pl', 'Dzien dobry, dodzwoniles sie do biura obslugi klienta. Prosimy czekac na polaczenie.'),
    ('nl+f4', 'Goedemiddag, u spreekt met het antwoordapparaat. Spreek uw bericht in na de toon.'),
    ('cmn', '你好，欢迎致电客户服务中心。请稍候，我们将尽快为您服务。'),
    ('hi', 'नमस्ते, आपका कॉल हमारे लिए महत्वपूर्ण है। कृपया लाइन पर बने रहें।'),
    ('sv', 'Hej, du har kommit till kundtjansten. Vanligen vanta kvar i luren.'),
]

TONES = [  # sox synth arguments for 10 s
    ['sine', '425', 'vol', '0.3'],
    ['sine', '1004', 'vol', '0.1'],
    ['sine', '2600', 'vol', '0.2'],
    ['sine', '350', 'sine', '440', 'remix', '1,2', 'vol', '0.2'],
]
MUSIC = [
    ['pluck', 'C3', 'pluck', 'E3', 'pluck', 'G3', 'remix', '1,2,3', 'vol', '0.5'],
    ['sawtooth', '220', 'sawtooth', '330', 'remix', '1,2', 'tremolo', '3', 'vol', '0.3'],
    ['square', '196', 'vol', '0.2', 'lowpass', '1500', 'tremolo', '5', '30'],
    ['sine', '262', 'sine', '330', 'sine', '392', 'remix', '1,2,3', 'tremolo', '6', 'vol', '0.4'],
    ['pinknoise', 'vol', '0.3', 'bandpass', '800', '100h', 'tremolo', '2', 'vol', '0.8'],
]
NOISE = [('whitenoise', 0.003), ('pinknoise', 0.01), ('brownnoise', 0.02), ('whitenoise', 0.0008),
         ('pinknoise', 0.001)]


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def to_source(args_in, out, gain_db):
    """Any audio to 10 s of 8000 Hz mono 16-bit WAV, repeated with 0.3 s gaps."""
    tmp = out + '.tmp.wav'
    run(['sox'] + args_in + ['-r', '8000', '-c', '1', '-b', '16', '-e', 'signed', tmp,
         'gain', str(gain_db), 'pad', '0', '0.3'])
    run(['sox', tmp, out, 'repeat', '20', 'trim', '0', str(SECONDS)])
    os.unlink(tmp)


def make_sources(work, small, rng):
    sources = []  # (path, category, name)
    voices = ESPEAK[:2] if small else ESPEAK
    for i, (voice, text) in enumerate(voices):
        tmp = os.path.join(work, 'espeak.wav')
        run(['espeak-ng', '-v', voice, '-s', str(rng.choice([140, 160, 175])), '-w', tmp, text])
        out = os.path.join(work, f'speech-espeak-{i:02d}.wav')
        to_source([tmp], out, rng.choice([-2, -8, -16, -24]))
        sources.append((out, 'speech', f'espeak-{voice}'))
    prompts = sorted(glob.glob('/usr/share/asterisk/sounds/en_US_f_Allison/*.wav'))
    if prompts and not small:
        rng2 = random.Random(rng.random())
        for i in range(12):
            chosen = rng2.sample(prompts, 6)
            out = os.path.join(work, f'speech-asterisk-{i:02d}.wav')
            to_source(chosen, out, rng.choice([0, -6, -12, -20]))
            sources.append((out, 'speech', 'asterisk'))
    for i, synth in enumerate(TONES[:1] if small else TONES):
        out = os.path.join(work, f'tone-{i:02d}.wav')
        run(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', out, 'synth', str(SECONDS)] + synth)
        sources.append((out, 'tone', 'tone'))
    for i in range(1 if small else 4):
        digits = ''.join(rng.choice('0123456789*#ABCD') for _ in range(12))
        parts = []
        rows = {'1': (697, 1209), '2': (697, 1336), '3': (697, 1477), 'A': (697, 1633),
                '4': (770, 1209), '5': (770, 1336), '6': (770, 1477), 'B': (770, 1633),
                '7': (852, 1209), '8': (852, 1336), '9': (852, 1477), 'C': (852, 1633),
                '*': (941, 1209), '0': (941, 1336), '#': (941, 1477), 'D': (941, 1633)}
        for j, d in enumerate(digits):
            p = os.path.join(work, f'dtmf{j}.wav')
            low, high = rows[d]
            run(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', p, 'synth', '0.1', 'sine',
                 str(low), 'sine', str(high), 'remix', '1,2', 'vol', str(rng.choice([0.1, 0.3])),
                 'pad', '0', str(rng.choice([0.1, 0.3, 0.6]))])
            parts.append(p)
        out = os.path.join(work, f'dtmf-{i:02d}.wav')
        to_source(parts, out, 0)
        sources.append((out, 'tone', 'dtmf'))
    for i, synth in enumerate(MUSIC[:1] if small else MUSIC):
        out = os.path.join(work, f'music-{i:02d}.wav')
        run(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', out, 'synth', str(SECONDS)] + synth)
        sources.append((out, 'music', 'synth'))
    for i, (kind, vol) in enumerate(NOISE[:1] if small else NOISE):
        out = os.path.join(work, f'noise-{i:02d}.wav')
        run(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', out, 'synth', str(SECONDS), kind,
             'vol', str(vol)])
        sources.append((out, 'noise', kind))
    return sources


def encode_all(src, coded_dir, encoder, small):
    """Yields (path, label, encoder name) of every coding of one source."""
    base = os.path.splitext(os.path.basename(src))[0]
    s16 = os.path.join(coded_dir, base + '.s16')
    run(['sox', src, '-t', 'raw', '-e', 'signed', '-b', '16', '-L', s16])
    for codec in CODEC_HYPOTHESES:
        out = os.path.join(coded_dir, f'{base}.{codec}.zvoice')
        cmd = encoder.format(codec=codec, input=shlex.quote(src), s16=shlex.quote(s16),
                             output=shlex.quote(out))
        run(cmd, shell=True)
        yield out, codec, 'zvoice'
    sox = {'s16le': ['-e', 'signed', '-b', '16', '-L'], 's16be': ['-e', 'signed', '-b', '16', '-B'],
           'u8': ['-e', 'unsigned', '-b', '8'], 'pcma': ['-e', 'a-law'], 'pcmu': ['-e', 'u-law']}
    for label, args in sox.items():
        out = os.path.join(coded_dir, f'{base}.{label}.sox')
        run(['sox', src, '-t', 'raw'] + args + [out])
        yield out, label, 'sox'
    if small:
        return
    ffmpeg = {'s16le': ['-f', 's16le'], 's16be': ['-f', 's16be'], 'u8': ['-f', 'u8'],
              'pcma': ['-f', 'alaw'], 'pcmu': ['-f', 'mulaw']}
    for rate in (16, 24, 32):
        ffmpeg[f'G726-{rate}'] = ['-c:a', 'g726le', '-b:a', f'{rate}k', '-f', 'g726le']
        ffmpeg[f'AAL2-G726-{rate}'] = ['-c:a', 'g726', '-b:a', f'{rate}k', '-f', 'g726']
    for label, args in ffmpeg.items():
        out = os.path.join(coded_dir, f'{base}.{label}.ffmpeg')
        run(['ffmpeg', '-nostdin', '-y', '-i', src] + args + [out])
        yield out, label, 'ffmpeg'


def non_audio_files(work, small, rng):
    """Yields (path, kind) of non-audio files."""
    n = 4 if small else 20
    for i in range(n):
        p = os.path.join(work, f'random-{i:02d}.bin')
        with open(p, 'wb') as f:
            f.write(rng.randbytes(200000))
        yield p, 'random'
    texts = sorted(glob.glob('/usr/share/doc/*/copyright'))
    rng.shuffle(texts)
    for i in range(2 if small else 20):
        p = os.path.join(work, f'text-{i:02d}.txt')
        with open(p, 'wb') as out:
            for t in texts[i * 15:(i + 1) * 15]:
                with open(t, 'rb') as f:
                    out.write(f.read())
        yield p, 'text'
    if small:
        return
    gz = sorted(glob.glob('/usr/share/man/man1/*.gz') + glob.glob('/usr/share/doc/*/*.gz'))
    gz = [g for g in gz if os.path.getsize(g) > 9000]
    rng.shuffle(gz)
    for g in gz[:15]:
        yield g, 'compressed'
    for i in range(5):
        p = os.path.join(work, f'text-{i:02d}.xz')
        with open(os.path.join(work, f'text-{i:02d}.txt'), 'rb') as text, open(p, 'wb') as out:
            subprocess.run(['xz', '-c'], stdin=text, stdout=out, check=True)
        yield p, 'compressed'
    bins = sorted(glob.glob('/usr/bin/*') + glob.glob('/usr/lib/x86_64-linux-gnu/*.so*')
                  + glob.glob('/usr/lib/x86_64-linux-gnu/*.a'))
    # Speech synthesiser voices (libflite_cmu_*) are left out: they hold their
    # voice as mu-law samples, and identify rightly names them mu-law.
    bins = [b for b in bins if os.path.isfile(b) and not os.path.islink(b)
            and os.path.getsize(b) > 40000 and 'libflite_cmu_' not in b]
    rng.shuffle(bins)
    for b in bins[:100]:
        yield b, 'executable'
    # Small files of a kind joined into one of 200 kB or more: images (PNG),
    # message catalogues, Python bytecode, fonts, time zone tables.
    for kind, pattern in (('image', '/usr/share/icons/*/*/*/*.png'),
                          ('catalogue', '/usr/share/locale/*/LC_MESSAGES/*.mo'),
                          ('bytecode', '/usr/lib/python3*/__pycache__/*.pyc'),
                          ('font', '/usr/share/fonts/*/*/*'),
                          ('timezone', '/usr/share/zoneinfo/*/*')):
        files = sorted(f for f in glob.glob(pattern) if os.path.isfile(f))
        rng.shuffle(files)
        for i in range(8):
            p = os.path.join(work, f'{kind}-{i:02d}.bin')
            with open(p, 'wb') as out:
                size = 0
                for f in files[i::8]:
                    with open(f, 'rb') as part:
                        data = part.read()
                    out.write(data)
                    size += len(data)
                    if size >= 200000:
                        break
            yield p, kind


def cut(path, start, length, out):
    with open(path, 'rb') as f:
        f.seek(start)
        data = f.read(length)
    with open(out, 'wb') as f:
        f.write(data)
    return len(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('out')
    parser.add_argument('--encoder', required=True)
    parser.add_argument('--small', action='store_true')
    parser.add_argument('--seed', type=int, default=16)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = os.path.join(args.out, 'sources')
    coded = os.path.join(args.out, 'coded')
    items = os.path.join(args.out, 'items')
    for d in (work, coded, items):
        os.makedirs(d, exist_ok=True)
    durations = [2] if args.small else DURATIONS
    rows = []
    for src, category, name in make_sources(work, args.small, rng):
        for path, label, enc in encode_all(src, coded, args.encoder, args.small):
            rate, group = HYPOTHESES[label]
            size = os.path.getsize(path)
            for seconds in durations:
                length = int(seconds * rate) // group * group
                start = 0 if length >= size else rng.randrange(0, (size - length) // group + 1) * group
                out = os.path.join(items, f'{os.path.basename(path)}.{seconds}s')
                cut(path, start, length, out)
                rows.append((out, label, category, enc, seconds, os.path.basename(src) + ':' + name))
    for path, kind in non_audio_files(work, args.small, rng):
        size = os.path.getsize(path)
        for seconds in durations:
            length = int(seconds * 16000)
            start = 0 if length >= size else rng.randrange(0, (size - length) // 30 + 1) * 30
            out = os.path.join(items, f'nonaudio-{kind}-{os.path.basename(path)}.{seconds}s')
            if cut(path, start, length, out) < 800:
                os.unlink(out)
                continue
            rows.append((out, 'unknown', 'non-audio', kind, seconds, os.path.basename(path)))
    with open(os.path.join(args.out, 'manifest.tsv'), 'w') as f:
        for row in rows:
            f.write('\t'.join(str(x) for x in row) + '\n')
    print(f'{len(rows)} items in {args.out}/manifest.tsv', file=sys.stderr)


if __name__ == '__main__':
    main()
