#!/usr/bin/python3
"""The page velunka html writes, tried in headless Chromium as a user would.

    check_page.py VELUNKA SAMPLE_DIR

Writes the page of the sample, opens it through chromedriver and checks that
every person with a year is drawn and every person is listed, that a click
on 曹操 shows his card with 享年 66, that the search brings 諸葛亮 into view,
that zooming and panning keep the bar under the pointer, that no request
leaves the file, that printing gives every card whole, and that hostile
texts stay text. Exits 77 (skipped) when Chromium is not installed.
"""

import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


CHROMIUM = find_chromium()
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
if not CHROMIUM or not os.path.exists(DRIVER):
    print("SKIP: Chromium or chromedriver is not installed (scripts/setup.sh installs "
          "chromium and chromium-driver); the page was not tried in a browser.")
    sys.exit(SKIP)

from selenium import webdriver  # noqa: E402  (only once Chromium is known to be there)
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.common.print_page_options import PrintOptions  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

VELUNKA, SAMPLE = sys.argv[1], sys.argv[2]
failures = []
checked = [0]


def check(ok, what):
    checked[0] += 1
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,1000", "--force-device-scale-factor=1", "--lang=ja"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def open_page(driver, path):
    driver.get("file://" + path)
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.ID, "main").get_attribute("aria-busy") == "false")


def write_page(folder, path):
    subprocess.run([VELUNKA, "html", folder, "-o", path], check=True)


def exported_persons(folder):
    """(row caption, name, 生年, 没年) of every person, as export reads them."""
    table = subprocess.run([VELUNKA, "export", folder], check=True, capture_output=True).stdout.decode()
    lines = table.split("\n")
    header = lines[0].split("\t")
    row_files = ["あ行.txt", "か.txt", "きこ.txt", "さし.txt", "すそ.txt", "たち.txt", "つの.txt", "は行.txt",
                 "まよ.txt", "ら行.txt"]
    captions = ["あお", "か", "きこ", "さし", "すそ", "たち", "つの", "はほ", "まよ", "らわ"]
    persons = []
    for line in lines[1:]:
        if not line:
            continue
        cells = dict(zip(header, line.split("\t")))
        row = captions[row_files.index(cells["行ファイル"])]
        persons.append((row, cells["名前"].strip(" \u3000"), cells["生年"].strip(" \u3000"),
                        cells["没年"].strip(" \u3000")))
    return persons


def has_year(text):
    return re.match(r"[\s]*[+\-]?[0-9０-９]", text) is not None


def frames(driver):
    """Waits until the page has drawn what it was asked to: two frames on."""
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => done()));""")


def pointer_at(driver, canvas, dx, dy):
    """What the page says is under the pointer after moving it there."""
    ActionChains(driver).move_to_element_with_offset(canvas, dx, dy).perform()
    return driver.find_element(By.ID, "timeline-pointer").text


def main():
    work = tempfile.mkdtemp(prefix="velunka-page-")
    page = os.path.join(work, "sample.html")
    write_page(SAMPLE, page)
    persons = exported_persons(SAMPLE)
    driver = browser()
    try:
        open_page(driver, page)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, "the page loads without errors: %s" % errors)

        # Every person in the list, in row order and record order.
        rows = driver.execute_script("""
            return [...document.querySelectorAll('#person-rows tr')].map(tr =>
                [...tr.cells].map(td => td.textContent));""")
        check([(r[0], r[1], r[3], r[4]) for r in rows]
              == [(row, name or "（名前なし）", born, died) for row, name, born, died in persons],
              "the list holds every person, in row and record order (%d)" % len(persons))
        undated = driver.execute_script(
            "return [...document.querySelectorAll('#undated button')].map(b => b.textContent);")
        expected_undated = [name for _, name, born, died in persons if not has_year(born) and not has_year(died)]
        check(undated == expected_undated, "the persons without a year are listed beside the timeline: %s" % undated)

        # Every person with a year is drawn: shown from the list, the bar is in
        # the middle of the timeline, drawn and under a pointer there.
        drawn = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const canvas = document.getElementById('timeline');
            const box = canvas.getBoundingClientRect();
            const x = box.left + box.width / 2, y = box.top + (box.height + 58) / 2;
            const frame = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
            (async () => {
              const seen = [];
              for (const button of document.querySelectorAll('#person-rows button:not(.name)')) {
                button.click();
                await frame();
                canvas.dispatchEvent(new PointerEvent('pointermove', {clientX: x, clientY: y, bubbles: true}));
                const ratio = canvas.width / box.width;
                const pixel = canvas.getContext('2d').getImageData(
                    Math.round((x - box.left) * ratio), Math.round((y - box.top) * ratio), 1, 1).data;
                seen.push([button.closest('tr').cells[1].textContent,
                           document.getElementById('timeline-pointer').textContent, [...pixel]]);
              }
              return seen;
            })().then(done);""")
        with_year = [name for _, name, born, died in persons if has_year(born) or has_year(died)]
        check([d[0] for d in drawn] == with_year, "every person with a year has a bar (%d)" % len(with_year))
        wrong = [d for d in drawn if not d[1].startswith(d[0] + "（")]
        check(not wrong, "each bar is under the pointer in the middle once shown: %s" % wrong[:3])
        blank = [d for d in drawn if d[2][:3] == [255, 253, 246]]
        check(not blank, "each bar is drawn where it is: %s" % blank[:3])

        # 諸葛亮 found by the search box is brought into view.
        canvas = driver.find_element(By.ID, "timeline")
        box = driver.execute_script("const b = arguments[0].getBoundingClientRect(); return [b.width, b.height];",
                                    canvas)
        middle = (0, int((58 + box[1]) / 2 - box[1] / 2))  # from the canvas's centre: the lanes' middle
        search = driver.find_element(By.ID, "search")
        search.send_keys("諸葛亮", Keys.ENTER)
        time.sleep(0.3)
        check("諸葛亮" in driver.find_element(By.ID, "found").text or
              "1 人" in driver.find_element(By.ID, "found").text, "the search says it found him")
        check(pointer_at(driver, canvas, *middle).startswith("諸葛亮"), "searching 諸葛亮 brings his bar into view")
        search.clear()
        search.send_keys("そうそう", Keys.ENTER)  # by reading
        time.sleep(0.3)
        check(pointer_at(driver, canvas, *middle).startswith("曹操"), "searching そうそう brings 曹操 into view")

        # A click on 曹操 shows his card, 享年 66.
        ActionChains(driver).move_to_element_with_offset(canvas, *middle).click().perform()
        time.sleep(0.3)
        card = driver.execute_script("""
            const dialog = document.getElementById('card-dialog');
            const terms = [...dialog.querySelectorAll('dt')].map(dt => [dt.textContent, dt.nextElementSibling.textContent]);
            return [dialog.open, terms];""")
        fields = dict(card[1])
        check(card[0] and fields.get("名　前") == "曹操" and fields.get("享　年") == "66",
              "a click on 曹操 shows his card with 享年 66: %s" % card)
        check(len(card[1]) == 19, "the card shows 19 captions (22 fields, 仕官先 and 官位 three each, and 享年)")
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        time.sleep(0.2)
        check(not driver.execute_script("return document.getElementById('card-dialog').open"), "Escape closes it")

        # Keyboard: Enter on the selected bar shows the card too.
        canvas.send_keys(Keys.ENTER)
        time.sleep(0.2)
        check(driver.execute_script("return document.getElementById('card-dialog').open"),
              "Enter on the selected bar shows its card")
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()

        # Panning by dragging and zooming with the wheel keep the bar under the pointer.
        ActionChains(driver).move_to_element_with_offset(canvas, *middle).click_and_hold() \
            .move_by_offset(60, 20).move_by_offset(60, 24).release().perform()
        at = (middle[0] + 120, middle[1] + 44)
        check(pointer_at(driver, canvas, *at).startswith("曹操"), "dragging keeps 曹操 under the pointer")
        for delta in (-300, -300, 300, 600):
            before = driver.execute_script("return arguments[0].toDataURL()", canvas)
            ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(canvas, *at), 0, delta).perform()
            frames(driver)
            after = driver.execute_script("return arguments[0].toDataURL()", canvas)
            check(before != after and pointer_at(driver, canvas, *at).startswith("曹操"),
                  "the wheel (%d) zooms and keeps 曹操 under the pointer" % delta)
        for key, what in (("+", "zooms in"), ("-", "zooms out")):
            before = driver.execute_script("return arguments[0].toDataURL()", canvas)
            canvas.send_keys(key)
            frames(driver)
            check(before != driver.execute_script("return arguments[0].toDataURL()", canvas),
                  "the key %s %s" % (key, what))
        canvas.send_keys("n")
        time.sleep(0.1)
        check(driver.find_element(By.ID, "timeline-status").text.startswith("選択: "),
              "N selects a bar in view and says which")
        canvas.send_keys(Keys.ARROW_RIGHT)
        check(not pointer_at(driver, canvas, *at).startswith("曹操"), "an arrow key moves the timeline")
        canvas.send_keys(Keys.ARROW_LEFT)
        check(pointer_at(driver, canvas, *at).startswith("曹操"), "and the other arrow key moves it back")

        # No request leaves the file.
        requests = []
        for entry in driver.get_log("performance"):
            message = entry["message"]
            for url in re.findall(r'"url":"([^"]*)"', message) if "Network.requestWillBeSent" in message else []:
                requests.append(url)
        outside = [u for u in requests if not u.startswith(("file://", "data:", "blob:"))]
        check(requests and not outside, "no request leaves the file: %s" % outside)
        check(driver.execute_script("return performance.getEntriesByType('resource').length") == 0,
              "the page loaded no resource")

        # Printing: a timeline page, then every card whole.
        options = PrintOptions()
        options.background = False
        pdf = os.path.join(work, "sample.pdf")
        with open(pdf, "wb") as f:
            f.write(base64.b64decode(driver.print_page(options)))
        pages = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], check=True,
                               capture_output=True).stdout.decode().split("\f")
        pages = [p for p in pages if p.strip()]
        images = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True).stdout.decode()
        image_pages = [line.split()[0] for line in images.splitlines()[2:]]
        check(len(pages) >= 2 and "年表" in pages[0] and image_pages == ["1"],
              "the first printed page is the timeline, its picture on it (%s)" % image_pages)
        starts = [len(re.findall(r"名\s*前", p)) for p in pages[1:]]
        ends = [p.count("著作・作品") for p in pages[1:]]
        check(starts == ends and sum(ends) == len(persons),
              "every card is printed whole, on one page (%s per page)" % starts)
        missing = [name for _, name, _, _ in persons if name and name not in "".join(pages[1:])]
        check(not missing, "every card is printed: %s" % missing)
        check(all(n >= 4 for n in ends[:-1]), "several cards to an A4 page (%s)" % ends)
    finally:
        driver.quit()

    hostile(work)
    shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (checked[0] - len(failures), len(failures)))
    return 1 if failures else 0


def hostile(work):
    """Names and fields that hold markup, quotes, control characters and
    bytes that do not read are shown as they are and run nothing."""
    folder = os.path.join(work, "hostile")
    table = os.path.join(work, "hostile.tsv")
    header = ["名前", "字", "生年", "没年", "死因", "出身州", "出身地", "血縁", "関係", "仕官1", "仕官2", "仕官3",
              "官位1", "官位2", "官位3", "諡号", "備考", "区分", "読み", "外字", "字読み", "著作"]
    rows = [
        ["<b>&\"'", "", "-202", "-195", "", "", "", "", "", "", "", "", "", "", "", "",
         "</script><img src=x onerror=document.title='pwned'>\\x07<!--", "", "あ", "", "", "\\x80\\x1B[31m"],
        ["曹\\x81", "", "155?", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "そうそう", "", "", ""],
    ]
    with open(table, "w", encoding="utf-8") as f:
        f.write("\t".join(header) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    subprocess.run([VELUNKA, "import", table, folder], check=True, capture_output=True)
    page = os.path.join(work, "hostile.html")
    write_page(folder, page)
    driver = browser()
    try:
        open_page(driver, page)
        state = driver.execute_script("""
            return [document.title, document.querySelectorAll('img').length, document.querySelectorAll('b').length,
                    [...document.querySelectorAll('#person-rows tr')].map(tr => tr.cells[1].textContent)];""")
        check(state[0].startswith("人物年表") and state[1] == 1 and state[2] == 0,
              "markup in the data stays text and runs nothing: %s" % state[:3])
        check(state[3] == ["<b>&\"'", "曹\\x81"], "the names show as they are, a byte that does not read as \\x81: %s"
              % state[3])
        driver.execute_script("document.querySelector('#person-rows button.name').click()")
        bikou = driver.execute_script("""
            const dt = [...document.querySelectorAll('#card-dialog dt')].find(t => t.textContent === '備　考');
            return [dt.nextElementSibling.textContent, dt.nextElementSibling.querySelectorAll('.byte').length];""")
        check(bikou[0] == "</script><img src=x onerror=document.title='pwned'>\\x07<!--" and bikou[1] == 1,
              "a card's field shows markup and a control character as text: %s" % bikou)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, "no error on the hostile page: %s" % errors)
    finally:
        driver.quit()


if __name__ == "__main__":
    sys.exit(main())
