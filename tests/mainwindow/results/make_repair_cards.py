#!/usr/bin/env python3
"""Cards for the repair and deletion workflows through the window, laid out by the card-image
script of the card tests (which knows the card format, not the program):

  repair.bin   three users; one of Bert's workouts is deleted and Anna's newest workout carries
               a date older than the rest of her chain, so her chain is out of date order
  dated.bin    one user, "Dana": three workouts before TODAY (one more deleted by the monitor
               among them) and two on TODAY

Usage: make_repair_cards.py OUTDIR YYYY-MM-DD
"""
import datetime
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../cardimage/image"))
import make_card_images as cards  # noqa: E402


def repair_card():
    card = cards.three_user_card()
    image = card.build()
    newest = cards.chain_of(card, 1)[0]
    cards.put16(image, newest.address + 2, cards.pack_date(2009, 1, 1))
    cards.Card.fix_dynamic(image)
    return image


def dated_card(today):
    rng = random.Random(5)
    card = cards.Card()
    card.add_user(1, "Dana", 4711)
    before = today - datetime.timedelta(days=40)
    for i, days in enumerate((0, 10, 20, 30)):
        day = before + datetime.timedelta(days=days)
        card.workouts.append(cards.Workout(1, (day.year, day.month, day.day, 7, 0), i % 3, rng, deleted=i == 2))
    for hour in (6, 8):
        card.workouts.append(cards.Workout(1, (today.year, today.month, today.day, hour, 0), 0, rng))
    return card.build()


def main(out, today):
    os.makedirs(out, exist_ok=True)
    day = datetime.date.fromisoformat(today)
    for name, image in (("repair.bin", repair_card()), ("dated.bin", dated_card(day))):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(image))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
