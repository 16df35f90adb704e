#!/usr/bin/env python3
"""Generate the sample English/galactic dictionary kez.lng.

The English words below are listed roughly in order of how often they occur
in everyday English.  Each one is paired with an invented galactic word built
from a fixed syllable inventory; the more frequent the English word, the
shorter its galactic word.  No randomness is involved: candidates are taken
in order of syllable count with a fixed SHA-256 based tie-break, and the ones
chosen are then handed out shortest first, so every run produces the same
file.

Output format, one pair per line:   "english", "galactic"

Usage (from the repository root):

    python3 tools/make_sample_lng.py            # writes kez.lng in the repo root
    python3 tools/make_sample_lng.py OUT.lng    # writes OUT.lng
"""

import hashlib
import os
import re
import sys

# English words, most frequent first.  Whitespace separated; lines are only
# grouped for readability.
ENGLISH = """
the of and to a in is it you that he was for on are with as I his they be
at one have this from or had by not but what all were we when your can said
there an each which she do how their if will up about out many then them
these so some her would make like him into time has look two more go see no
way could my than first been call who its now find long down day did get
come made may part over new after also just know take me people year good
very here where think want back only our us use work well any give because
most say tell thing man woman child children world life hand place week
home water room mother father friend family house school night money story
book eye head face door car city country name idea food dog cat table bed
hello hi hey goodbye bye thanks thank please yes sorry welcome okay ok

am being having does doing done says saying goes went going gone gets got
getting makes making knows knew known knowing thinks thought thinking takes
took taken taking sees saw seen seeing comes came coming wants wanted wanting
looks looked looking uses used using works worked working gives gave given
giving tells told telling finds found finding calls called calling

i'm it's don't can't that's you're he's she's we're they're there's what's
let's isn't aren't wasn't weren't doesn't didn't won't wouldn't couldn't
shouldn't haven't hasn't hadn't i've you've we've they've i'll you'll he'll
she'll we'll they'll i'd you'd he'd she'd we'd they'd who's where's here's
how's o'clock

should must might shall mine myself yours yourself himself hers herself
itself ours ourselves theirs themselves whom whose someone something anyone
anything everyone everything nobody nothing somebody everybody

through between against during without before under around among off above
below near behind across along toward upon inside outside beside since until
within beyond

although though unless whether nor yet either neither both while

every another such own same several enough few less least much other

never always often sometimes usually already soon today tomorrow
yesterday tonight ever once away again still even really maybe perhaps
almost quite rather too why

try tries tried trying ask asks asked asking need needs needed needing feel
feels felt feeling become becomes became becoming leave leaves left leaving
put puts putting mean means meant meaning keep keeps kept keeping let lets
letting begin begins began beginning begun seem seems seemed help helps
helped helping talk talks talked talking turn turns turned turning start
starts started starting show shows showed showing shown hear hears heard
hearing play plays played playing run runs ran running move moves moved
moving likes liked live lives lived living believe believes believed bring
brings brought bringing happen happens happened write writes wrote writing
written sit sits sat sitting stand stands stood standing lose loses lost
losing pay pays paid paying meet meets met meeting learn learns learned
learning change changes changed changing understand understands understood
watch watches watched watching follow follows followed following stop stops
stopped stopping speak speaks spoke speaking spoken read reads reading grow
grows grew growing grown open opens opened opening walk walks walked walking
remember remembers remembered love loves loved loving buy buys bought buying
wait waits waited waiting eat eats ate eating eaten drink drinks drank
drinking sleep sleeps slept sleeping

set win won teach taught send sent build built stay stayed fall fell fallen
cut hope hoped sing sang swim fly flew drive drove cook wash close closed
carry break broke broken wear forget forgot listen laugh cry smile wish sell
sold choose chose hold held fight throw threw catch caught draw pull push
dance die died kill spend spent lead offer reach remain expect create
consider appear serve include continue

zero three four five six seven eight nine ten eleven twelve thirteen
fourteen fifteen sixteen seventeen eighteen nineteen twenty thirty forty
fifty sixty seventy eighty ninety hundred thousand million second third half

monday tuesday wednesday thursday friday saturday sunday
january february march april june july august september october november
december

red blue green yellow black white brown orange pink purple grey gray

big small little large old young high low great right wrong different next
last early late important bad better best free sure true full special clear
whole hot cold warm cool happy sad easy hard nice beautiful pretty strong
weak fast slow short tall dark bright clean dirty rich poor kind ready real
busy quiet loud safe dead alive empty heavy light fine able public

morning evening afternoon hour minute month moment end side line
number point case job word business question problem reason result
government company system program party war history art music song picture
health power law team member group parent kid baby boy girl guy brother
sister son daughter husband wife king queen doctor teacher student class
town street road tree sun moon star sky sea river fire earth rain snow wind
air fish bird horse animal bread milk coffee tea apple egg meat chair window
office phone computer key letter paper box bag ship boat train bus shop
heart mind body foot feet arm leg mouth nose ear hair color colour
"""

# Fixed syllable inventory.  Syllables starting with a vowel may only begin a
# word, and a syllable ending in a consonant may only be followed by another
# consonant-initial syllable if that consonant is l, r or n.
SYLLABLES = """
ka ke ki ko ku za ze zi zo zu va ve vi vo tha thi tho qua qui quo ra re ri
ro sha shi sho xa xe xi na ne ni mi mo ly dra
zor vel ith mek tal kor vash ren dax lun syr esh ul ar on
""".split()

VOWELS = set("aeiouy")

# Real English words that the syllables happen to spell; never use them.
NOT_GALACTIC = set("""
kane kara karen kari kike kine kiva kora kore kuna lyre mika mike mire moke
mona mone mora nake nare nave nero nike nina quake quare rake rana rani rare
rave ravel razor rene revel rine rize rore shake shako shine shone shovel
thine thore vale vane vena vera vere vina vine vino vire viva vive zeta zone
zoro zorro
""".split())


def english_words():
    words = ENGLISH.split()
    dupes = sorted({w for w in words if words.count(w) > 1})
    assert not dupes, "English word listed twice: %s" % dupes
    return words


def joinable(left, right):
    """Can syllable `right` follow syllable `left` inside one word?"""
    if left == right:
        return False
    if right[0] in VOWELS:
        return False
    if left[-1] not in VOWELS and left[-1] not in "lrn":
        return False
    return True


def tie_break(word):
    return hashlib.sha256(("kez:" + word).encode("ascii")).hexdigest()


def galactic_candidates(max_syllables=3):
    """(word, syllable count) for every pronounceable syllable string,
    fewest syllables first, in a fixed scrambled order within each count."""
    found = {}
    level = [(s,) for s in SYLLABLES]
    for n in range(1, max_syllables + 1):
        for parts in level:
            word = "".join(parts)
            # different syllable splits can spell the same word: keep fewest
            found.setdefault(word, n)
        level = [p + (s,) for p in level for s in SYLLABLES
                 if joinable(p[-1], s)]
    order = sorted(found, key=lambda w: (found[w], tie_break(w)))
    return [(w, found[w]) for w in order]


def build_pairs():
    english = english_words()
    banned = {w.lower() for w in english} | NOT_GALACTIC
    chosen = []
    for gal, n in galactic_candidates():
        if gal not in banned:
            chosen.append((n, len(gal), tie_break(gal), gal))
            if len(chosen) == len(english):
                break
    else:
        raise SystemExit("ran out of galactic words")
    chosen.sort()  # fewest syllables and fewest letters first
    return [(e, g) for e, (_, _, _, g) in zip(english, chosen)]


WORD_RE = re.compile(r"^[A-Za-z'-]+$")


def check(pairs):
    eng = [e for e, _ in pairs]
    gal = [g for _, g in pairs]
    assert len(pairs) >= 600, len(pairs)
    assert len(set(eng)) == len(eng), "duplicate English word"
    folded = [e.lower() for e in eng]
    assert len(set(folded)) == len(folded), "English word twice in another case"
    assert len(set(gal)) == len(gal), "duplicate galactic word"
    eng_folded = {e.lower() for e in eng}
    clash = [g for g in gal if g.lower() in eng_folded]
    assert not clash, "galactic word equals an English word: %s" % clash
    for e, g in pairs:
        for w in (e, g):
            assert '"' not in w, "double quote in %r" % w
            assert WORD_RE.match(w), "bad character in %r" % w
        assert re.match(r"^[a-z']+$", g), "galactic not lower case: %r" % g
        assert e == "I" or e == e.lower(), "English not lower case: %r" % e
    for sentence in ("hello my friend how are you today",
                     "the cat is on the table",
                     "I want to go home now",
                     "what time is it",
                     "thank you very much",
                     "where is the water"):
        missing = [w for w in sentence.split() if w not in eng]
        assert not missing, "missing %s for %r" % (missing, sentence)


def main(argv):
    if len(argv) > 2:
        raise SystemExit("usage: make_sample_lng.py [OUTPUT]")
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           os.pardir, "kez.lng")
    out = argv[1] if len(argv) == 2 else os.path.normpath(default)
    pairs = build_pairs()
    check(pairs)
    with open(out, "w", encoding="ascii", newline="\n") as f:
        for e, g in pairs:
            f.write('"%s", "%s"\n' % (e, g))
    print("wrote %d pairs to %s" % (len(pairs), os.path.abspath(out)))


if __name__ == "__main__":
    main(sys.argv)
