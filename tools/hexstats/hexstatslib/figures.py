"""The figures: the learning curve over sessions, and one figure per session of the path over
the plane with its speed. Each is written as PDF and PNG."""

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402
from matplotlib import patheffects  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

ARROWS = 24          # direction arrows along a session's path
# The moving mean over the speed is as wide as the largest of these steps (s) that a session
# holds SMOOTHINGS_PER_SESSION times: a tenth of a second in a short session, two seconds in one
# of ten minutes, so that the curve stays readable at the panel's width.
SMOOTHING_STEPS = [0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100]
SMOOTHINGS_PER_SESSION = 200
PATH_PIECES = 600    # strokes of one colour that a session's path is drawn in
FIGURE_WIDTH = 10.0  # inches
SPEED_HEIGHT = 2.4   # inches
# The plane panel's height per unit of width: between these it takes the path's own shape.
WIDEST_PLANE, TALLEST_PLANE = 0.3, 1.2
SMALLEST_PLANE = 400.0  # px shown at least on each side: a cursor at rest shows its hexagons
PNG_DPI = 150


def save(figure, stem):
    """stem.pdf and stem.png, without a creation date so the same logs give the same files."""
    figure.savefig(stem + ".pdf", metadata={"CreationDate": None}, bbox_inches="tight")
    figure.savefig(stem + ".png", dpi=PNG_DPI, bbox_inches="tight")
    plt.close(figure)
    return [stem + ".pdf", stem + ".png"]


def learning_curve_figure(sessions_table, curve, stem):
    figure, (speed, errors) = plt.subplots(1, 2, figsize=(10, 4.2), constrained_layout=True)
    participants = sorted(sessions_table["participant"].unique())
    conditions = sorted(sessions_table["condition"].unique())
    colours = {p: plt.get_cmap("tab10")(k % 10) for k, p in enumerate(participants)}
    styles = {c: ["-", "--", ":", "-."][k % 4] for k, c in enumerate(conditions)}
    panels = [(speed, "wpm", 1.0, "words per minute"),
              (errors, "total_error_rate", 100.0, "total error rate (%)")]
    # Participants stand a little apart at each session, so that none hides under the mean.
    dodge = {p: 0.06 * (k - (len(participants) - 1) / 2) for k, p in enumerate(participants)}
    numbers = sorted(sessions_table["session"].unique())
    counts = sessions_table.groupby("session")["participant"].nunique()
    for axis, measure, scale, label in panels:
        for condition, rows in curve.groupby("condition"):
            mean = rows[f"{measure}_mean"] * scale
            low = (mean - rows[f"{measure}_ci_low"] * scale).fillna(0)
            high = (rows[f"{measure}_ci_high"] * scale - mean).fillna(0)
            axis.errorbar(rows["session"], mean, yerr=[low, high], fmt=styles[condition],
                          marker="s", color="black", linewidth=2, capsize=4, markersize=6,
                          zorder=2)
        for (participant, condition), rows in sessions_table.groupby(["participant", "condition"]):
            rows = rows.sort_values("session")
            axis.plot(rows["session"] + dodge[participant], rows[measure] * scale,
                      styles[condition], marker="o", markersize=5, linewidth=1, alpha=0.8,
                      color=colours[participant], zorder=3)
        axis.set_xlabel("session")
        axis.set_ylabel(label)
        axis.set_xticks(numbers, [f"{n}\n(n = {counts[n]})" for n in numbers])
        axis.set_xlim(numbers[0] - 0.5, numbers[-1] + 0.5)
        axis.set_ylim(bottom=0)
        axis.grid(True, alpha=0.3)
    speed.set_title("Speed by session")
    errors.set_title("Total error rate by session")
    handles = [Line2D([], [], color=colours[p], marker="o", markersize=5, alpha=0.8, label=p)
               for p in participants]
    for condition in conditions:
        name = "mean ± 95 % CI (t)" + (f", {condition}" if len(conditions) > 1 else "")
        handles.append(Line2D([], [], color="black", linestyle=styles[condition], marker="s",
                              linewidth=2, label=name))
    if len(conditions) > 1:
        handles += [Line2D([], [], color="grey", linestyle=styles[c], label=c) for c in conditions]
    figure.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.0, 0.95),
                  title="participant", fontsize="small")
    figure.text(0.5, -0.02, "n: participants in the session; the interval is the mean's 95 % "
                "t interval, drawn where n ≥ 2 (rates below 0 cut off)", ha="center",
                fontsize="small")
    return save(figure, stem)


def nearest_rows(times, moments):
    """Index of the update at or just before each moment (ms)."""
    return np.clip(np.searchsorted(times, moments, side="right") - 1, 0, len(times) - 1)


def plane_shape(x, y):
    """The plane panel's height per unit of width, and whether x and y share one scale: the
    panel takes the path's own shape while that stays between a wide and a tall limit; a path
    longer than that in one direction is drawn to fit, the scales apart, rather than leave most
    of the panel empty."""
    width = max(float(np.ptp(x)), SMALLEST_PLANE)
    height = max(float(np.ptp(y)), SMALLEST_PLANE)
    shape = height / width
    fitted = min(max(shape, WIDEST_PLANE), TALLEST_PLANE)
    return fitted, abs(fitted - shape) < 1e-9


def path_pieces(x, y, seconds):
    """The path as at most PATH_PIECES polylines, each one colour: a long session draws in
    hundreds of strokes rather than tens of thousands of segments."""
    edges = np.unique(np.linspace(0, len(x) - 1, min(PATH_PIECES, len(x) - 1) + 1).astype(int))
    pieces = [np.column_stack([x[a:b + 1], y[a:b + 1]]) for a, b in zip(edges[:-1], edges[1:])]
    times = [(seconds[a] + seconds[b]) / 2 for a, b in zip(edges[:-1], edges[1:])]
    return pieces, np.array(times)


def session_figure(session, stem):
    """The cursor's path over the plane and the plane's speed; None for a session of fewer
    than two updates, which has no path."""
    updates = session.updates
    if len(updates) < 2:
        return None
    seconds = updates["time_ms"].to_numpy(dtype=float) / 1000
    # The plane slides under the fixed cursor: the cursor stands at (-mx, -my) of the plane.
    x = -updates["mx"].to_numpy(dtype=float)
    y = -updates["my"].to_numpy(dtype=float)

    shape, same_scale = plane_shape(x, y)
    plane_height = FIGURE_WIDTH * 0.8 * shape
    figure = plt.figure(figsize=(FIGURE_WIDTH, plane_height + SPEED_HEIGHT + 2.2),
                        constrained_layout=True)
    grid = figure.add_gridspec(2, 1, height_ratios=[plane_height, SPEED_HEIGHT])
    plane = figure.add_subplot(grid[0])
    speed_axis = figure.add_subplot(grid[1])
    figure.suptitle(f"{session.label}  ({session.header.get('started', '')})")

    # Crossings and symbols first: the path is drawn over them.
    hexagon = updates["hex_column"].astype(str) + "," + updates["hex_row"].astype(str)
    crossed = (hexagon != hexagon.shift()).to_numpy()
    crossed[0] = False
    plane.plot(x[crossed], y[crossed], "o", markersize=3, color="grey", alpha=0.5,
               markeredgewidth=0, zorder=1)
    wrote = (updates["symbol"] != "").to_numpy()
    plane.plot(x[wrote], y[wrote], "x", markersize=4, color="crimson", alpha=0.6,
               markeredgewidth=1, zorder=1)

    # The path, coloured by time.
    pieces, times = path_pieces(x, y, seconds)
    path = LineCollection(pieces, cmap="viridis", linewidth=1.4, capstyle="round", zorder=3)
    path.set_array(times)
    path.set_clim(seconds[0], max(seconds[-1], seconds[0] + 1e-3))
    plane.add_collection(path)
    bar = figure.colorbar(path, ax=plane, shrink=0.8, pad=0.01)
    bar.set_label("time since the session opened (s)")

    # Direction: arrows at even steps of path length, one artist for all of them.
    step_lengths = np.hypot(np.diff(x), np.diff(y))
    along = np.concatenate([[0.0], np.cumsum(step_lengths)])
    if along[-1] > 0:
        places = np.linspace(0, along[-1], ARROWS + 2)[1:-1]
        at = np.minimum(np.searchsorted(along, places), len(x) - 2)
        ahead = np.minimum(np.searchsorted(along, places + along[-1] / 200), len(x) - 1)
        ahead = np.maximum(ahead, at + 1)
        dx, dy = x[ahead] - x[at], y[ahead] - y[at]
        norm = np.hypot(dx, dy)
        norm[norm == 0] = 1
        # Screen-like y (down): the arrows' y is flipped with the axis.
        plane.quiver(x[at], y[at], dx / norm, -dy / norm, angles="uv", pivot="mid",
                     scale=60, width=0.0025, headwidth=5, headlength=6, headaxislength=5.5,
                     color="black", zorder=4)

    # Phrase boundaries, from the phrase rows' times, over the path.
    times_ms = updates["time_ms"].to_numpy()
    phrases = session.phrases
    if len(phrases):
        starts = nearest_rows(times_ms, phrases["start_ms"].to_numpy())
        ends = nearest_rows(times_ms, phrases["end_ms"].to_numpy())
        finished = (phrases["status"] == "finished").to_numpy()
        plane.plot(x[starts], y[starts], ">", markersize=7, color="tab:green",
                   markeredgecolor="black", markeredgewidth=0.6, zorder=5)
        plane.plot(x[ends[finished]], y[ends[finished]], "s", markersize=6, color="tab:red",
                   markeredgecolor="black", markeredgewidth=0.6, zorder=5)
        plane.plot(x[ends[~finished]], y[ends[~finished]], "s", markersize=6, color="white",
                   markeredgecolor="tab:red", zorder=5)
        outline = [patheffects.withStroke(linewidth=2.5, foreground="white")]
        for number, k in zip(phrases["phrase"], starts):
            label = plane.annotate(str(number), (x[k], y[k]), xytext=(5, 4),
                                   textcoords="offset points", fontsize=8, fontweight="bold",
                                   path_effects=outline, zorder=6)
            label.set_in_layout(False)

    plane.set_aspect("equal" if same_scale else "auto", adjustable="datalim")
    for middle, extent, limits in [((x.min() + x.max()) / 2, np.ptp(x), plane.set_xlim),
                                   ((y.min() + y.max()) / 2, np.ptp(y), plane.set_ylim)]:
        if extent < SMALLEST_PLANE:
            limits(middle - SMALLEST_PLANE / 2, middle + SMALLEST_PLANE / 2)
    plane.autoscale_view()
    plane.invert_yaxis()  # screen coordinates: down is down
    plane.set_xlabel("cursor on the plane, x (px, −mx)")
    plane.set_ylabel("cursor on the plane, y (px, −my, down)")
    plane.set_title("Path of the cursor over the plane" +
                    ("" if same_scale else " (x and y to different scales)"), pad=40)
    plane.grid(True, alpha=0.25)
    handles = [
        Line2D([], [], color=plt.get_cmap("viridis")(0.6), linewidth=1.4,
               label="path (colour: time)"),
        Line2D([], [], color="black", marker=">", linestyle="", label="direction of travel"),
        Line2D([], [], color="grey", marker="o", markersize=3, alpha=0.5, linestyle="",
               label="hexagon crossing"),
        Line2D([], [], color="crimson", marker="x", markersize=4, linestyle="",
               label="symbol written"),
        Line2D([], [], color="tab:green", marker=">", markeredgecolor="black", linestyle="",
               label="phrase start (number)"),
        Line2D([], [], color="tab:red", marker="s", markeredgecolor="black", linestyle="",
               label="phrase finished"),
    ]
    if (phrases["status"] == "unfinished").any():
        handles.append(Line2D([], [], color="white", marker="s", markeredgecolor="tab:red",
                              linestyle="", label="phrase unfinished"))
    plane.legend(handles=handles, loc="lower center", bbox_to_anchor=(0.5, 1.01), ncols=4,
                 fontsize="small", frameon=False)

    speed_panel(speed_axis, session, seconds, x, y)
    return save(figure, stem)


def smoothing_window(seconds):
    span = seconds[-1] - seconds[0]
    fitting = [step for step in SMOOTHING_STEPS if step * SMOOTHINGS_PER_SESSION <= span]
    return fitting[-1] if fitting else SMOOTHING_STEPS[0]


def moving_mean(times, values, window_s):
    """The centred mean over window_s seconds of evenly spaced values (the updates' median
    spacing decides how many make a window); the ends average what they have."""
    spacing = float(np.median(np.diff(times))) if len(times) > 1 else 0.0
    count = max(1, int(round(window_s / spacing))) if spacing > 0 else 1
    return pd.Series(values).rolling(count, center=True, min_periods=1).mean().to_numpy()


def speed_panel(axis, session, seconds, x, y):
    """The plane's speed in px/s against the time, smoothed, with the phrases shaded."""
    elapsed = np.diff(seconds)
    with np.errstate(divide="ignore", invalid="ignore"):
        speed = np.where(elapsed > 0, np.hypot(np.diff(x), np.diff(y)) / elapsed, 0.0)
    middle = seconds[1:]
    window = smoothing_window(seconds)
    axis.plot(middle, moving_mean(middle, speed, window), color="tab:blue", linewidth=1.0)
    for k, phrase in enumerate(session.phrases.itertuples()):
        axis.axvspan(phrase.start_ms / 1000, phrase.end_ms / 1000,
                     color="tab:orange" if phrase.status == "finished" else "lightgrey",
                     alpha=0.18 if k % 2 == 0 else 0.3, linewidth=0)
        label = axis.annotate(str(phrase.phrase), ((phrase.start_ms + phrase.end_ms) / 2000, 1),
                              xycoords=("data", "axes fraction"), xytext=(0, -9),
                              textcoords="offset points", ha="center", fontsize=7)
        label.set_in_layout(False)
    axis.set_xlabel("time since the session opened (s)")
    axis.set_ylabel(f"plane speed (px/s),\n{window:g} s moving mean")
    axis.set_ylim(bottom=0)
    axis.set_xlim(seconds[0], seconds[-1] if seconds[-1] > seconds[0] else seconds[0] + 1)
    axis.set_title("Speed of the plane")
    axis.grid(True, alpha=0.3)

    handles = [
        Line2D([], [], color="tab:blue", linewidth=1.0,
               label=f"speed, centred {window:g} s moving mean"),
        Patch(color="tab:orange", alpha=0.3, label="phrase being copied (number)"),
    ]
    if (session.phrases["status"] == "unfinished").any():
        handles.append(Patch(color="lightgrey", alpha=0.5, label="phrase left unfinished"))
    axis.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.3), ncols=3,
                fontsize="small", frameon=False)
