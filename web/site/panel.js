// The plug-in's face, drawn as the window draws it: a 760 × 455 panel with a hard shadow
// centred in 900 × 560, two rows of five knobs and the two boxes. Knobs turn by dragging
// (up or right to raise), the wheel or the keyboard; a double click puts one back to its
// default. Every value, knob position and text comes from the engine's arithmetic
// (ParameterArithmetic), which is the plug-in's own.
const svgNS = 'http://www.w3.org/2000/svg';
const panel = { x: 70, y: 52, width: 760, height: 455 };
const rotaryStart = 3.9269907;   // 270 degrees clockwise, from lower left through the top
const rotaryEnd = 8.6393795;
const dragPixelsForFullTurn = 250;

function element(name, attributes = {}, parent = null) {
  const e = document.createElementNS(svgNS, name);
  for (const [key, value] of Object.entries(attributes))
    e.setAttribute(key, value);
  parent?.appendChild(e);
  return e;
}

function text(content, attributes, parent) {
  const e = element('text', { 'text-anchor': 'middle', 'dominant-baseline': 'central', ...attributes }, parent);
  e.textContent = content;
  return e;
}

function drawFrame(svg) {
  const { x, y, width, height } = panel;
  element('rect', { x: x + 12, y: y + 12, width, height, rx: 30, class: 'ink' }, svg);
  element('rect', { x, y, width, height, rx: 30, class: 'panel' }, svg);
  text('VORNELLE FILTERS', { x: x + width / 2, y: y + 20 + 29, class: 'title' }, svg);
  element('line', { x1: x + 54, y1: y + 84, x2: x + 706, y2: y + 84, class: 'rule' }, svg);
}

// One knob: an 80 × 80 area whose circle (76 across) holds a face and a pointer dot.
class Knob {
  constructor(svg, p, index, arithmetic, caption, left, top, onChange) {
    this.p = p;
    this.index = index;
    this.arithmetic = arithmetic;
    this.onChange = onChange;
    const d = 76;
    this.centre = { x: left + 16 + 40, y: top + 40 };
    this.group = element('g', {
      class: 'knob', tabindex: 0, role: 'slider', 'aria-label': caption,
      'aria-valuemin': p.start, 'aria-valuemax': p.end, 'data-id': p.id,
    }, svg);
    this.tooltip = element('title', {}, this.group);
    element('circle', { cx: this.centre.x, cy: this.centre.y, r: d / 2, class: 'ink' }, this.group);
    const face = d - 2 * 0.2 * d;
    element('circle', { cx: this.centre.x, cy: this.centre.y, r: face / 2, class: 'face' }, this.group);
    this.radius = 0.34 * face;
    this.dot = element('circle', { r: 5.5, class: 'ink' }, this.group);
    text(caption, { x: left + 56, y: top + 83 + 13, class: 'caption' }, svg);
    this.listen();
  }

  position() {
    return this.arithmetic.position(this.index, this.value);
  }

  // `value` is one the plug-in keeps (snapped).
  show(value) {
    this.value = value;
    const angle = rotaryStart + this.position() * (rotaryEnd - rotaryStart);
    this.dot.setAttribute('cx', this.centre.x + this.radius * Math.sin(angle));
    this.dot.setAttribute('cy', this.centre.y - this.radius * Math.cos(angle));
    const shown = this.arithmetic.displayText(this.index, value);
    this.group.setAttribute('aria-valuenow', value);
    this.group.setAttribute('aria-valuetext', shown);
    this.tooltip.textContent = `${this.p.name}: ${shown}`;
  }

  change(snapped) {
    if (snapped !== this.value) {
      this.show(snapped);
      this.onChange(this.p.id, snapped);
    }
  }

  set(value) {
    this.change(this.arithmetic.snapped(this.index, value));
  }

  // To the value the plug-in keeps at this 0..1 position.
  turnTo(position) {
    this.change(this.arithmetic.valueAt(this.index, position));
  }

  nudge(positionStep) {
    this.turnTo(this.position() + positionStep);
  }

  listen() {
    const g = this.group;
    let drag = null;
    g.addEventListener('pointerdown', event => {
      g.setPointerCapture(event.pointerId);
      g.focus();
      drag = { x: event.clientX, y: event.clientY, from: this.position() };
      event.preventDefault();
    });
    g.addEventListener('pointermove', event => {
      if (!drag)
        return;
      const travel = (event.clientX - drag.x) - (event.clientY - drag.y);
      this.turnTo(drag.from + travel / dragPixelsForFullTurn);
    });
    const endDrag = () => { drag = null; };
    g.addEventListener('pointerup', endDrag);
    g.addEventListener('pointercancel', endDrag);
    g.addEventListener('dblclick', () => this.set(this.p.default));
    g.addEventListener('wheel', event => {
      event.preventDefault();
      this.nudge(event.deltaY < 0 ? 0.01 : -0.01);
    }, { passive: false });
    g.addEventListener('keydown', event => {
      const steps = { ArrowUp: 0.01, ArrowRight: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01, PageUp: 0.1, PageDown: -0.1 };
      if (event.key in steps)
        this.nudge(steps[event.key]);
      else if (event.key === 'Home')
        this.set(this.p.start);
      else if (event.key === 'End')
        this.set(this.p.end);
      else
        return;
      event.preventDefault();
    });
  }
}

// The two boxes: drawn like the window's, with the browser's own list over them.
class ChoiceBox {
  constructor(container, svg, p, left, top, onChange) {
    this.p = p;
    const width = 285, height = 38;
    element('rect', { x: left + 1, y: top + 1, width: width - 2, height: height - 2, rx: 12, class: 'box' }, svg);
    const ax = left + width - 17, ay = top + height * 0.52;
    element('polyline', { points: `${ax - 5},${ay - 3} ${ax},${ay + 3} ${ax + 5},${ay - 3}`, class: 'chevron' }, svg);
    this.label = text('', { x: left + width / 2, y: top + height / 2, class: 'item' }, svg);

    this.select = document.createElement('select');
    this.select.setAttribute('aria-label', p.name);
    this.select.dataset.id = p.id;
    p.items.forEach((item, index) => this.select.add(new Option(item, String(index))));
    Object.assign(this.select.style, {
      left: `${left / 9}%`, top: `${top / 5.6}%`, width: `${width / 9}%`, height: `${height / 5.6}%`,
    });
    container.appendChild(this.select);
    this.select.addEventListener('change', () => {
      this.show(Number(this.select.value));
      onChange(p.id, this.value);
    });
  }

  show(index) {
    this.value = index;
    this.select.value = String(index);
    this.label.textContent = this.p.items[index];
  }
}

// Draws the face into `container` and reports every change as onChange(id, value);
// `arithmetic` is the engine's ParameterArithmetic.
export function createPanel(container, controls, arithmetic, onChange) {
  const svg = element('svg', { viewBox: '0 0 900 560', class: 'face-drawing', 'aria-hidden': 'false' });
  container.appendChild(svg);
  drawFrame(svg);

  const indexOf = Object.fromEntries(controls.parameters.map((p, index) => [p.id, index]));
  const widgets = {};
  controls.knobOrder.forEach((id, i) => {
    const column = i % 5, row = Math.floor(i / 5);
    const left = panel.x + 36 + 144 * column;
    const top = panel.y + (row === 0 ? 107 : 253);
    const p = controls.parameters[indexOf[id]];
    widgets[id] = new Knob(svg, p, indexOf[id], arithmetic, p.caption, left, top, onChange);
  });
  const choices = controls.parameters.filter(p => p.kind === 'choice');
  choices.forEach((p, i) => {
    widgets[p.id] = new ChoiceBox(container, svg, p, panel.x + (i === 0 ? 74 : 401), panel.y + 374, onChange);
  });
  for (const p of controls.parameters)
    widgets[p.id].show(p.default);

  return {
    // Sets a control without reporting it back; returns the value it snapped to.
    set(id, value) {
      widgets[id].show(arithmetic.snapped(indexOf[id], value));
      return widgets[id].value;
    },
    value(id) { return widgets[id].value; },
  };
}
