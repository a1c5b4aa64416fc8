#!/usr/bin/env python3
"""Fits the weights of the identify scorer (tools/identify/score_weights.h).

The scorer is a conditional logit: each hypothesis's score is a weighted sum
of the measures of its decoded signal (and of its code words' bit order),
"none of them" scores a constant plus a weighted sum of statistics of the
bytes, and the softmax over the scores is the probability of each. This script
maximises the likelihood of the labelled answers (with a small L2 penalty)
over the reports that `evaluate.py --seconds 10 --save FILE` saved, by L-BFGS
on standardised measures (noise-only items left out), then prints the weights
in the measures' own units. Non-audio items weigh --non-audio-weight times an
audio item: a wrong "unknown" costs a user one more try, a codec named for
bytes that are not audio sends them after a wrong answer. Sources are split
in two by a hash of their name: without --all the fit uses one half, and the
share right is reported on both.

Needs numpy and scipy (Debian: python3-numpy python3-scipy).

usage: fit_weights.py REPORTS.jsonl [--all] [--non-audio-weight W]
       [--write tools/identify/score_weights.h]
"""
import argparse
import json
import zlib

import numpy as np
from scipy.optimize import minimize

# In MeasureNames() and ByteMeasureNames() order.
NAMES = ['gain_db', 'frame_gain_db', 'tilt', 'level_db', 'loudness_db', 'level_spread_db',
         'offset_db', 'clipped', 'active', 'high_band_db', 'peak_gain_db', 'quiet_db',
         'quiet_noise_db', 'gain_excess_db', 'frame_gain_excess_db', 'offset_excess_db',
         'steadiness_db', 'order_evidence_bits', 'zero_runs', 'dominant_code_excess']
BYTE_NAMES = ['zero_bytes', 'printable_bytes', 'byte_entropy_bits', 'zero_runs']
MOST_OPTIONS = 13  # hypotheses; "none of them" is one more


def load(path):
    """Items: (measures per hypothesis, byte measures, right per option, held out)."""
    items = []
    for line in open(path):
        d = json.loads(line)
        row, rep = d['row'], d['report']
        if 'error' in rep or rep.get('certain') or row['category'] == 'noise':
            continue  # noise alone is as much one hypothesis as another: reported apart
        if set(rep['candidates'][0]['measures']) != set(NAMES):
            raise SystemExit(f'{path}: the reports measure {sorted(rep["candidates"][0]["measures"])}')
        options = [[c['measures'][n] for n in NAMES] for c in rep['candidates']]
        right = [row['label'] == c['name'] or row['label'] in c['same_as']
                 for c in rep['candidates']]
        right.append(row['label'] == 'unknown')  # the last option: none of them
        if not any(right):
            continue
        held_out = zlib.crc32(row['source'].encode()) % 2 == 1
        items.append((options, [rep['byte_measures'][n] for n in BYTE_NAMES], right, held_out))
    return items


class Problem:
    """The items as arrays: options padded to MOST_OPTIONS, none of them last."""

    def __init__(self, items, non_audio_weight):
        n, k = len(items), len(NAMES)
        self.x = np.zeros((n, MOST_OPTIONS, k))
        self.present = np.zeros((n, MOST_OPTIONS + 1), bool)
        self.right = np.zeros((n, MOST_OPTIONS + 1), bool)
        self.bytes = np.array([b for _, b, _, _ in items], float)
        for i, (options, _, right, _) in enumerate(items):
            self.x[i, :len(options)] = options
            self.present[i, :len(options)] = True
            self.present[i, MOST_OPTIONS] = True
            self.right[i, :len(options)] = right[:-1]
            self.right[i, MOST_OPTIONS] = right[-1]
        self.weight = np.where(self.right[:, MOST_OPTIONS], non_audio_weight, 1.0)

    def probabilities(self, weights, byte_weights, unknown):
        scores = np.concatenate([self.x @ weights, (self.bytes @ byte_weights + unknown)[:, None]], 1)
        scores = np.where(self.present, scores, -np.inf)
        e = np.exp(scores - scores.max(1, keepdims=True))
        return e / e.sum(1, keepdims=True)


def fit(problem, l2=1e-3):
    """Weights in the measures' own units: (hypothesis weights, byte weights, unknown score)."""
    k, kb = len(NAMES), len(BYTE_NAMES)
    rows = problem.x[problem.present[:, :MOST_OPTIONS]]
    mean, std = rows.mean(0), rows.std(0)
    std[std == 0] = 1
    bmean, bstd = problem.bytes.mean(0), problem.bytes.std(0)
    bstd[bstd == 0] = 1
    x = (problem.x - mean) / std
    b = (problem.bytes - bmean) / bstd
    total = problem.weight.sum()

    def loss_and_gradient(w):
        wh, wb, c = w[:k], w[k:k + kb], w[-1]
        scores = np.concatenate([x @ wh, (b @ wb + c)[:, None]], 1)
        scores = np.where(problem.present, scores, -np.inf)
        e = np.exp(scores - scores.max(1, keepdims=True))
        p = e / e.sum(1, keepdims=True)
        p_right = (p * problem.right).sum(1)
        loss = -(problem.weight * np.log(np.maximum(p_right, 1e-300))).sum() / total
        loss += l2 * (w[:-1] ** 2).sum() / 2
        # d(-log p_right)/d score_j = p_j - [j right] p_j / p_right
        g = problem.weight[:, None] * (p - np.where(problem.right, p / p_right[:, None], 0))
        grad_h = np.einsum('nm,nmk->k', g[:, :MOST_OPTIONS], x) / total + l2 * wh
        grad_b = g[:, MOST_OPTIONS] @ b / total + l2 * wb
        grad_c = g[:, MOST_OPTIONS].sum() / total
        return loss, np.concatenate([grad_h, grad_b, [grad_c]])

    result = minimize(loss_and_gradient, np.zeros(k + kb + 1), jac=True, method='L-BFGS-B',
                      options={'maxiter': 10000, 'gtol': 1e-10, 'ftol': 1e-15})
    print(f'loss {result.fun:.4f} after {result.nit} steps: {result.message}')
    w = result.x
    # Back to the measures' own units. Hypothesis scores drop the constant
    # sum w_i mean_i / std_i, so the unknown score gains it.
    weights = w[:k] / std
    byte_weights = w[k:k + kb] / bstd
    unknown = w[-1] + (w[:k] * mean / std).sum() - (w[k:k + kb] * bmean / bstd).sum()
    return weights, byte_weights, unknown


def share_right(items, fitted, non_audio=None):
    if non_audio is not None:
        items = [it for it in items if it[2][-1] == non_audio]
    if not items:
        return '-'
    problem = Problem(items, 1.0)
    p = problem.probabilities(*fitted)
    right = problem.right[np.arange(len(items)), p.argmax(1)].sum()
    return f'{100.0 * right / len(items):.1f} % of {len(items)}'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('reports')
    parser.add_argument('--all', action='store_true', help='fit on every source')
    parser.add_argument('--non-audio-weight', type=float, default=2.0,
                        help='weight of a non-audio item in the likelihood (audio items: 1)')
    parser.add_argument('--write', help='score_weights.h to rewrite with the fitted constants')
    args = parser.parse_args()
    items = load(args.reports)
    train = [it for it in items if args.all or not it[3]]
    fitted = fit(Problem(train, args.non_audio_weight))
    for name, half in (('fitted', False), ('held-out', True)):
        subset = [it for it in items if it[3] == half]
        print(f'right, {name} half: {share_right(subset, fitted)}; '
              f'audio {share_right(subset, fitted, False)}, '
              f'non-audio {share_right(subset, fitted, True)}')
    weights, byte_weights, unknown = fitted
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
