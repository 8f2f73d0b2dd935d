"""The figures: the learning curve over sessions, and one figure per session of the path over
the plane with its speed. Each is written as PDF and PNG."""

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

ARROWS = 24          # direction arrows along a session's path
SMOOTHING_MS = 100   # width of the moving mean over the speed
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


def session_figure(session, stem):
    updates = session.updates
    seconds = updates["time_ms"].to_numpy(dtype=float) / 1000
    # The plane slides under the fixed cursor: the cursor stands at (-mx, -my) of the plane.
    x = -updates["mx"].to_numpy(dtype=float)
    y = -updates["my"].to_numpy(dtype=float)

    figure = plt.figure(figsize=(9, 10), constrained_layout=True)
    grid = figure.add_gridspec(2, 1, height_ratios=[3, 1])
    plane = figure.add_subplot(grid[0])
    speed_axis = figure.add_subplot(grid[1])
    figure.suptitle(f"{session.label}  ({session.header.get('started', '')})")

    # The path, coloured by time.
    points = np.column_stack([x, y])
    segments = np.stack([points[:-1], points[1:]], axis=1)
    path = LineCollection(segments, cmap="viridis", linewidth=1.6)
    path.set_array(seconds[1:])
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

    # Crossings and symbols.
    hexagon = updates["hex_column"].astype(str) + "," + updates["hex_row"].astype(str)
    crossed = (hexagon != hexagon.shift()).to_numpy()
    crossed[0] = False
    plane.plot(x[crossed], y[crossed], "o", markersize=2.5, color="grey", alpha=0.7)
    wrote = (updates["symbol"] != "").to_numpy()
    plane.plot(x[wrote], y[wrote], "x", markersize=5, color="crimson")

    # Phrase boundaries, from the phrase rows' times.
    times = updates["time_ms"].to_numpy()
    phrases = session.phrases
    if len(phrases) and len(times):
        starts = nearest_rows(times, phrases["start_ms"].to_numpy())
        ends = nearest_rows(times, phrases["end_ms"].to_numpy())
        finished = (phrases["status"] == "finished").to_numpy()
        plane.plot(x[starts], y[starts], ">", markersize=9, color="tab:green",
                   markeredgecolor="black")
        plane.plot(x[ends[finished]], y[ends[finished]], "s", markersize=8, color="tab:red",
                   markeredgecolor="black")
        plane.plot(x[ends[~finished]], y[ends[~finished]], "s", markersize=8, color="white",
                   markeredgecolor="tab:red")
        for number, k in zip(phrases["phrase"], starts):
            label = plane.annotate(str(number), (x[k], y[k]), xytext=(6, 6),
                                   textcoords="offset points", fontsize=9, fontweight="bold")
            label.set_in_layout(False)

    plane.set_aspect("equal", adjustable="datalim")
    plane.autoscale_view()
    plane.invert_yaxis()  # screen coordinates: down is down
    plane.set_xlabel("cursor on the plane, x (px, −mx)")
    plane.set_ylabel("cursor on the plane, y (px, −my, down)")
    plane.set_title("Path of the cursor over the plane", pad=52)
    plane.grid(True, alpha=0.25)
    handles = [
        Line2D([], [], color=plt.get_cmap("viridis")(0.6), linewidth=1.6,
               label="path (colour: time)"),
        Line2D([], [], color="black", marker=">", linestyle="", label="direction of travel"),
        Line2D([], [], color="grey", marker="o", markersize=3, linestyle="",
               label="hexagon crossing"),
        Line2D([], [], color="crimson", marker="x", linestyle="", label="symbol written"),
        Line2D([], [], color="tab:green", marker=">", markeredgecolor="black", linestyle="",
               label="phrase start (number)"),
        Line2D([], [], color="tab:red", marker="s", markeredgecolor="black", linestyle="",
               label="phrase finished"),
    ]
    if (phrases["status"] == "unfinished").any():
        handles.append(Line2D([], [], color="white", marker="s", markeredgecolor="tab:red",
                              linestyle="", label="phrase unfinished"))
    plane.legend(handles=handles, loc="lower center", bbox_to_anchor=(0.5, 1.04), ncols=4,
                 fontsize="small", frameon=False)

    speed_panel(speed_axis, session, seconds, x, y)
    return save(figure, stem)


def speed_panel(axis, session, seconds, x, y):
    """The plane's speed in px/s against the time, with the phrases shaded."""
    if len(seconds) > 1:
        elapsed = np.diff(seconds)
        with np.errstate(divide="ignore", invalid="ignore"):
            speed = np.where(elapsed > 0, np.hypot(np.diff(x), np.diff(y)) / elapsed, 0.0)
        middle = seconds[1:]
        tick_s = float(np.median(elapsed)) if len(elapsed) else 0.01
        window = max(1, int(round(SMOOTHING_MS / 1000 / tick_s))) if tick_s > 0 else 1
        smooth = np.convolve(speed, np.ones(window) / window, mode="same")
        axis.plot(middle, speed, color="tab:blue", linewidth=0.5, alpha=0.35)
        axis.plot(middle, smooth, color="tab:blue", linewidth=1.5)
    for k, phrase in enumerate(session.phrases.itertuples()):
        axis.axvspan(phrase.start_ms / 1000, phrase.end_ms / 1000,
                     color="tab:orange" if phrase.status == "finished" else "lightgrey",
                     alpha=0.18 if k % 2 == 0 else 0.3, linewidth=0)
        label = axis.annotate(f"phrase {phrase.phrase}",
                              ((phrase.start_ms + phrase.end_ms) / 2000, 1),
                              xycoords=("data", "axes fraction"), xytext=(0, -10),
                              textcoords="offset points", ha="center", fontsize=8)
        label.set_in_layout(False)
    axis.set_xlabel("time since the session opened (s)")
    axis.set_ylabel("plane speed (px/s)")
    axis.set_ylim(bottom=0)
    if len(seconds):
        axis.set_xlim(seconds[0], seconds[-1] if seconds[-1] > seconds[0] else seconds[0] + 1)
    axis.set_title("Speed of the plane")
    axis.grid(True, alpha=0.3)
    handles = [
        Line2D([], [], color="tab:blue", linewidth=0.5, alpha=0.5, label="every update"),
        Line2D([], [], color="tab:blue", linewidth=1.5, label=f"{SMOOTHING_MS} ms moving mean"),
        Patch(color="tab:orange", alpha=0.3, label="phrase being copied (number)"),
    ]
    if (session.phrases["status"] == "unfinished").any():
        handles.append(Patch(color="lightgrey", alpha=0.5, label="phrase left unfinished"))
    axis.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.28), ncols=4, fontsize="small",
        frameon=False)
