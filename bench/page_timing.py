#!/usr/bin/python3
"""Times the page of velunka html in headless Chromium, for velunka_bench.

    page_timing.py RUNS PAGE...

For each page, RUNS times: the time from asking Chromium to open it until it
is ready (its main element no longer busy), and the time of one zoom step
(the wheel's handler and the frame it asks for, drawn), as the median of ten
steps in and out. Prints one line per page and measure:

    ready PAGE ms ms ...
    zoom PAGE ms ms ...

Exits 77 when Chromium is not installed.
"""

import shutil
import statistics
import sys
import time

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
if not CHROMIUM:
    print("Chromium is not installed", file=sys.stderr)
    sys.exit(77)

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

# Ten wheel steps at one point of the timeline, each timed from the event to
# the end of the frame it asked for: the frame callbacks are wrapped so that
# their own time is measured, not the wait for the next frame.
ZOOM_STEPS = """
const done = arguments[arguments.length - 1];
const canvas = document.getElementById('timeline');
const box = canvas.getBoundingClientRect();
const requestFrame = window.requestAnimationFrame.bind(window);
let drawn = null;
window.requestAnimationFrame = (callback) => requestFrame((stamp) => {
  const start = performance.now();
  callback(stamp);
  if (drawn) drawn(performance.now() - start);
});
(async () => {
  const steps = [];
  for (let i = 0; i < 10; ++i) {
    const frame = new Promise((resolve) => { drawn = resolve; });
    const start = performance.now();
    canvas.dispatchEvent(new WheelEvent('wheel', {clientX: box.left + box.width / 2, clientY: box.top + box.height / 2,
                                                  deltaY: i < 5 ? -100 : 100, bubbles: true, cancelable: true}));
    const handled = performance.now() - start;
    steps.push(handled + await frame);
  }
  window.requestAnimationFrame = requestFrame;
  return steps;
})().then(done);
"""


def main():
    runs = int(sys.argv[1])
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,1000", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.set_script_timeout(600)
    driver.set_page_load_timeout(600)
    try:
        for page in sys.argv[2:]:
            ready, zoom = [], []
            for run in range(runs + 1):  # the first run warms up
                driver.get("about:blank")
                start = time.perf_counter()
                driver.get("file://" + page)
                WebDriverWait(driver, 600, poll_frequency=0.01).until(
                    lambda d: d.find_element(By.ID, "main").get_attribute("aria-busy") == "false")
                took = (time.perf_counter() - start) * 1000
                steps = driver.execute_async_script(ZOOM_STEPS)
                if run:
                    ready.append(took)
                    zoom.append(statistics.median(steps))
            print("ready", page, " ".join("%.2f" % t for t in ready))
            print("zoom", page, " ".join("%.3f" % t for t in zoom))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
