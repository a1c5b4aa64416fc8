#!/usr/bin/env python3
"""Scores `zvoice identify` on the set that make_set.py built and prints the
accuracy tables in Markdown: share right at first place per hypothesis and
overall for each excerpt length, the confusion table, non-audio called
"unknown", noise-only items apart, and how often answers given with a
confidence of 90 % or more are right.

An answer is right when it names the labelled hypothesis, or a hypothesis
that decodes the examined bytes to the same samples (the report's same_as).

usage: evaluate.py SET --identify-eval PATH [--seconds S] [--save FILE]
       evaluate.py SET --zvoice PATH
"""
import argparse
import collections
import json
import subprocess
import sys

ORDER = ['s16le', 's16be', 'u8', 'pcma', 'pcmu', 'G726-16', 'G726-24', 'G726-32', 'G726-40',
         'AAL2-G726-16', 'AAL2-G726-24', 'AAL2-G726-32', 'AAL2-G726-40']


def load_manifest(set_dir):
    rows = []
    with open(f'{set_dir}/manifest.tsv') as f:
        for line in f:
            path, label, category, encoder, seconds, source = line.rstrip('\n').split('\t')
            rows.append(dict(path=path, label=label, category=category, encoder=encoder,
                             seconds=float(seconds), source=source))
    return rows


def run_identify(rows, args):
    if args.identify_eval:
        cmd = [args.identify_eval] + ([str(args.seconds)] if args.seconds else [])
        out = subprocess.run(cmd, input='\n'.join(r['path'] for r in rows) + '\n',
                             capture_output=True, text=True, check=True).stdout
        reports = [json.loads(line) for line in out.splitlines()]
    else:
        reports = []
        for r in rows:
            cmd = [args.zvoice, 'identify', '--json', '--top', '13', r['path']]
            if args.seconds:
                cmd[2:2] = ['--seconds', str(args.seconds)]
            p = subprocess.run(cmd, capture_output=True, text=True)
            reports.append(json.loads(p.stdout) if p.returncode == 0 else {'error': p.stderr})
    return reports


def answer(report):
    """The verdict and the hypotheses it stands for."""
    if 'error' in report:
        return 'error', {'error'}
    verdict = report['verdict']
    names = {verdict}
    if report['candidates'] and report['candidates'][0]['name'] == verdict:
        names |= set(report['candidates'][0]['same_as'])
    return verdict, names


def pct(right, total):
    return f'{100.0 * right / total:.1f}' if total else '-'


def tables(rows, reports):
    by = collections.defaultdict(lambda: [0, 0])
    confusion = collections.defaultdict(collections.Counter)
    sure = collections.defaultdict(lambda: [0, 0])
    nonaudio = collections.defaultdict(collections.Counter)
    noise = collections.defaultdict(lambda: [0, 0])
    wrong = []
    for row, report in zip(rows, reports):
        verdict, names = answer(report)
        right = row['label'] in names
        d = row['seconds']
        if row['category'] == 'non-audio':
            nonaudio[d][verdict if verdict in ('unknown', 'error') else 'audio'] += 1
            if verdict != 'unknown':
                wrong.append((row, verdict, report.get('confidence')))
        elif row['category'] == 'noise':
            noise[d][0] += right
            noise[d][1] += 1
        else:
            by[(d, row['label'])][0] += right
            by[(d, row['label'])][1] += 1
            by[(d, 'all')][0] += right
            by[(d, 'all')][1] += 1
            by[(d, row['encoder'])][0] += right
            by[(d, row['encoder'])][1] += 1
            confusion[(d, row['label'])][verdict] += 1
            if not right:
                wrong.append((row, verdict, report.get('confidence')))
        if report.get('confidence', 0) >= 0.9 and row['category'] != 'noise':
            sure[d][0] += right
            sure[d][1] += 1
    durations = sorted({r['seconds'] for r in rows})
    out = ['### Right at first place (%; speech, tones, DTMF and music)', '',
           '| hypothesis | ' + ' | '.join(f'{d:g} s' for d in durations) + ' |',
           '|---|' + '---:|' * len(durations)]
    for h in ORDER + ['zvoice', 'sox', 'ffmpeg', 'all']:
        cells = [pct(*by[(d, h)]) + f' ({by[(d, h)][1]})' if by[(d, h)][1] else '-'
                 for d in durations]
        name = {'zvoice': 'coded by zvoice', 'sox': 'coded by sox', 'ffmpeg': 'coded by ffmpeg',
                'all': '**overall**'}.get(h, h)
        out.append(f'| {name} | ' + ' | '.join(cells) + ' |')
    out += ['', '### Non-audio called "unknown" (%)', '',
            '| | ' + ' | '.join(f'{d:g} s' for d in durations) + ' |',
            '|---|' + '---:|' * len(durations),
            '| unknown | ' + ' | '.join(
                pct(nonaudio[d]['unknown'], sum(nonaudio[d].values())) +
                f' ({sum(nonaudio[d].values())})' for d in durations) + ' |',
            '', '### Noise-only items (low-level white, pink, brown noise), right (%)', '',
            '| | ' + ' | '.join(f'{d:g} s' for d in durations) + ' |',
            '|---|' + '---:|' * len(durations),
            '| noise | ' + ' | '.join(pct(*noise[d]) + f' ({noise[d][1]})' for d in durations) + ' |',
            '', '### Answers with confidence >= 90 %: right (%; non-audio included, noise not)', '',
            '| | ' + ' | '.join(f'{d:g} s' for d in durations) + ' |',
            '|---|' + '---:|' * len(durations),
            '| right | ' + ' | '.join(pct(*sure[d]) + f' ({sure[d][1]})' for d in durations) + ' |']
    for d in durations:
        out += ['', f'### Confusion at {d:g} s (rows: label, columns: answer)', '']
        cols = ORDER + ['unknown']
        out.append('| label | ' + ' | '.join(cols) + ' |')
        out.append('|---|' + '---:|' * len(cols))
        for h in ORDER:
            c = confusion[(d, h)]
            out.append(f'| {h} | ' + ' | '.join(str(c[x]) if c[x] else '.' for x in cols) + ' |')
    out += ['', '### Wrong answers', '']
    for row, verdict, conf in wrong:
        out.append(f'- {row["seconds"]:g} s {row["label"]} ({row["category"]}, {row["encoder"]}, '
                   f'{row["source"]}) -> {verdict} {conf if conf is None else round(conf, 3)}')
    return '\n'.join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('set')
    parser.add_argument('--identify-eval')
    parser.add_argument('--zvoice')
    parser.add_argument('--seconds', type=float)
    parser.add_argument('--save', help='write the reports as JSON lines, for fit_weights.py')
    args = parser.parse_args()
    rows = load_manifest(args.set)
    reports = run_identify(rows, args)
    if args.save:
        with open(args.save, 'w') as f:
            for row, report in zip(rows, reports):
                f.write(json.dumps({'row': row, 'report': report}) + '\n')
    print(tables(rows, reports))


if __name__ == '__main__':
    main()
