#!/usr/bin/env python3
"""Fits the weights of the identify scorer (tools/identify/score_weights.h).

The scorer is a conditional logit: each hypothesis's score is a weighted sum
of the measures of its decoded signal (and of its code words' bit order),
"none of them" scores a constant plus a weighted sum of statistics of the
bytes, and the softmax over the scores is the probability of each. This script
maximises the likelihood of the labelled answers (with a small L2 penalty)
over the reports that `evaluate.py --seconds 10 --save FILE` saved, by Adam
on standardised measures (noise-only items left out), then prints the weights in the measures' own
units. Sources are split in two by a hash of their name: the fit uses one
half and reports the share right on both.

usage: fit_weights.py REPORTS.jsonl [--all] [--write tools/identify/score_weights.h]
       (--all: fit on every source)
"""
import argparse
import json
import math
import zlib

NAMES = ['gain_db', 'frame_gain_db', 'tilt', 'level_db', 'loudness_db', 'level_spread_db',
         'offset_db', 'clipped', 'active', 'high_band_db', 'peak_gain_db', 'order_evidence_bits']
BYTE_NAMES = ['zero_bytes', 'printable_bytes', 'byte_entropy_bits']


def load(path):
    """Items: (hypothesis measures per option, byte measures, right per option + unknown, held out)."""
    items = []
    for line in open(path):
        d = json.loads(line)
        row, rep = d['row'], d['report']
        if 'error' in rep or rep.get('certain') or row['category'] == 'noise':
            continue  # noise alone is as much one hypothesis as another: reported apart
        options, right = [], []
        for c in rep['candidates']:
            options.append([c['measures'][n] for n in NAMES])
            right.append(row['label'] == c['name'] or row['label'] in c['same_as'])
        right.append(row['label'] == 'unknown')  # the last option: none of them
        if not any(right):
            continue
        held_out = zlib.crc32(row['source'].encode()) % 2 == 1
        items.append((options, [rep['byte_measures'][n] for n in BYTE_NAMES], right, held_out))
    return items


def standardise(rows):
    k = len(rows[0])
    mean = [sum(r[i] for r in rows) / len(rows) for i in range(k)]
    std = [math.sqrt(sum((r[i] - mean[i]) ** 2 for r in rows) / len(rows)) or 1 for i in range(k)]
    return mean, std


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('reports')
    parser.add_argument('--all', action='store_true')
    parser.add_argument('--steps', type=int, default=500)
    parser.add_argument('--write', help='score_weights.h to rewrite with the fitted constants')
    parser.add_argument('--non-audio-weight', type=float, default=1.0,
                        help='weight of a non-audio item in the likelihood (audio items: 1)')
    args = parser.parse_args()
    items = load(args.reports)
    train = [it for it in items if args.all or not it[3]]
    k, kb = len(NAMES), len(BYTE_NAMES)
    mean, std = standardise([x for it in train for x in it[0]])
    bmean, bstd = standardise([it[1] for it in train])
    # Each option is one vector: a hypothesis [its measures, 0.., 0]; none of
    # them [0.., the byte measures, 1]. One weight per column.
    data = []
    for opts, b, right, _ in train:
        vectors = [[(x[i] - mean[i]) / std[i] for i in range(k)] + [0.0] * (kb + 1) for x in opts]
        vectors.append([0.0] * k + [(b[i] - bmean[i]) / bstd[i] for i in range(kb)] + [1.0])
        data.append((vectors, right, args.non_audio_weight if right[-1] else 1.0))
    n_w = k + kb + 1
    w = [0.0] * n_w
    m = [0.0] * n_w
    v = [0.0] * n_w
    lr, l2 = 0.05, 1e-3
    for step in range(1, args.steps + 1):
        grad = [0.0] * n_w
        loss = 0.0
        for vectors, right, weight in data:
            scores = [sum(wi * xi for wi, xi in zip(w, x)) for x in vectors]
            top = max(scores)
            e = [math.exp(s - top) for s in scores]
            total = sum(e)
            p = [x / total for x in e]
            p_right = sum(pi for pi, r in zip(p, right) if r)
            loss -= weight * math.log(max(p_right, 1e-300))
            # d(-log p_right)/d score_j = p_j - [j right] p_j / p_right
            for j, x in enumerate(vectors):
                g = weight * (p[j] - (p[j] / p_right if right[j] else 0))
                if g:
                    for i in range(n_w):
                        grad[i] += g * x[i]
        n = sum(weight for _, _, weight in data)
        grad = [g / n + (l2 * wi if i < n_w - 1 else 0) for i, (g, wi) in enumerate(zip(grad, w))]
        for i in range(n_w):
            m[i] = 0.9 * m[i] + 0.1 * grad[i]
            v[i] = 0.999 * v[i] + 0.001 * grad[i] ** 2
            w[i] -= lr * (m[i] / (1 - 0.9 ** step)) / (math.sqrt(v[i] / (1 - 0.999 ** step)) + 1e-8)
        if step % 50 == 0:
            print(f'step {step}: loss {loss / n:.4f}')
    # Back to the measures' own units. Hypothesis scores drop the constant
    # sum w_i mean_i / std_i, so the unknown score gains it.
    weights = [w[i] / std[i] for i in range(k)]
    byte_weights = [w[k + i] / bstd[i] for i in range(kb)]
    unknown = (w[k + kb] + sum(w[i] * mean[i] / std[i] for i in range(k))
               - sum(w[k + i] * bmean[i] / bstd[i] for i in range(kb)))

    def share(subset, non_audio=None):
        if non_audio is not None:
            subset = [it for it in subset if it[2][-1] == non_audio]
        right = 0
        for opts, b, r, _ in subset:
            scores = [sum(a * x for a, x in zip(weights, o)) for o in opts]
            scores.append(unknown + sum(a * x for a, x in zip(byte_weights, b)))
            right += r[scores.index(max(scores))]
        return f'{100.0 * right / len(subset):.1f} % of {len(subset)}' if subset else '-'

    for name, half in (('fitted', False), ('held-out', True)):
        subset = [it for it in items if it[3] == half]
        print(f'right, {name} half: {share(subset)}; audio {share(subset, False)}, '
              f'non-audio {share(subset, True)}')
    constants = ('inline constexpr std::array<double, kMeasureCount> kMeasureWeights{\n    ' +
                 ', '.join(f'{x:.6g}' for x in weights) + '};\n' +
                 f'inline constexpr double kUnknownScore = {unknown:.6g};\n' +
                 'inline constexpr std::array<double, kByteMeasureCount> kByteMeasureWeights{\n    ' +
                 ', '.join(f'{x:.6g}' for x in byte_weights) + '};\n')
    print(constants)
    if args.write:
        text = open(args.write).read()
        begin = text.index('inline constexpr std::array<double, kMeasureCount>')
        end = text.index('};', text.index('kByteMeasureWeights')) + 3
        open(args.write, 'w').write(text[:begin] + constants + text[end:])


if __name__ == '__main__':
    main()
